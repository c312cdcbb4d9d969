#!/usr/bin/env bash
# Every edit takes its undo snapshot in one of two places: the command helpers (apply_edit and
# run_edit in edit/command.h) and the pointer gesture (edit/gesture.cpp); edit/undo.* define it.
# A push_undo call anywhere else under src/ fails, with its file and line.
# Usage: check_undo_calls.sh [SRC_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=${1:-$here/../src}
cd "$src"

allowed='^\./edit/(command\.h|gesture\.cpp|undo\.h|undo\.cpp):'
# Code only: whole-line comments and the text after // are left out.
calls=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.hpp' '\bpush_undo[[:space:]]*\(' . |
  awk -F: '{ line = $0; sub(/^[^:]*:[^:]*:/, "", line); sub(/\/\/.*/, "", line);
             if (line ~ /(^|[^A-Za-z0-9_])push_undo[ \t]*\(/) print }' |
  grep -vE "$allowed" || true)
if [ -n "$calls" ]; then
  echo "push_undo called outside the command and gesture helpers:"
  sed 's/^/  /' <<<"$calls"
  exit 1
fi
echo "push_undo: only the command and gesture helpers call it"
