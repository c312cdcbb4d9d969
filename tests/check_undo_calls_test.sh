#!/usr/bin/env bash
# check_undo_calls.sh on small trees: the helpers may call push_undo, a view may not, and
# comments and longer names do not count.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/edit" "$tmp/pianoroll"
printf 'void f(AppState& a) { push_undo(a); }\n' >"$tmp/edit/gesture.cpp"
printf '  push_undo(app);\n' >"$tmp/edit/command.h"
printf '// push_undo(app) is the helpers'"'"' job\nvoid g() { push_undo_once_per_gesture(app, ctx); }  // push_undo(x)\n' \
  >"$tmp/pianoroll/roll.cpp"
bash "$here/check_undo_calls.sh" "$tmp" >/dev/null || { echo "a clean tree failed"; exit 1; }
printf 'void h(AppState& app) {\n  push_undo (app);\n}\n' >"$tmp/pianoroll/stray.cpp"
if out=$(bash "$here/check_undo_calls.sh" "$tmp"); then echo "a stray call passed"; exit 1; fi
grep -q 'pianoroll/stray.cpp:2:' <<<"$out" || { echo "the stray call's place is not named: $out"; exit 1; }
echo "check_undo_calls: 2 trees as expected"
