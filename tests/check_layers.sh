#!/usr/bin/env bash
# The modules under src/ depend downwards only: no file outside app/ includes an app/ header,
# and no two folders include each other, directly or around a loop. Includes listed in
# tests/check_layers.allowed ("FILE HEADER" per line, paths below src/) are known ones still to
# be moved; an entry that no longer matches an include fails too, so the list only shrinks.
# Usage: check_layers.sh [SRC_DIR [ALLOWED_FILE]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=${1:-$here/../src}
allowed=${2:-$here/check_layers.allowed}
cd "$src"

# "FILE HEADER" for every include of another folder's header: #include "folder/name.h".
folders=$(find . -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort | paste -sd '|')
includes=$(grep -rHE '^\s*#\s*include\s+"' --include='*.h' --include='*.cpp' --include='*.hpp' . |
  sed -nE "s#^\./(([^/:]+)/[^:]*):\s*\#\s*include\s+\"(($folders)/[^\"]+)\".*#\2 \1 \3#p" |
  awk '$1 != substr($3, 1, index($3, "/") - 1) { print $2, $3 }' | sort -u)
known=$( { grep -vE '^\s*(#|$)' "$allowed" 2>/dev/null || true; } | awk '{ print $1, $2 }' | sort -u)

faults=0
stale=$(comm -13 <(printf '%s\n' "$includes") <(printf '%s\n' "$known") | sed '/^$/d')
if [ -n "$stale" ]; then
  echo "listed in $(basename "$allowed") but no longer included (remove these lines):"
  sed 's/^/  /' <<<"$stale"
  faults=1
fi
checked=$(comm -23 <(printf '%s\n' "$includes") <(printf '%s\n' "$known") | sed '/^$/d')

upward=$(awk '$2 ~ /^app\// && $1 !~ /^app\// { print }' <<<"$checked")
if [ -n "$upward" ]; then
  echo "files outside app/ that include an app/ header:"
  sed 's/^/  /' <<<"$upward"
  faults=1
fi

# Folder edges; tsort names the folders of a loop on standard error.
edges=$(awk 'NF { split($1, a, "/"); split($2, b, "/"); print a[1], b[1] }' <<<"$checked" | sort -u)
if ! loop=$(tsort <<<"$edges" 2>&1 >/dev/null) || [ -n "$loop" ]; then
  members=$(sed -n 's/^tsort: //p' <<<"$loop" | grep -v 'input contains a loop' | sort -u)
  echo "folders that include each other around a loop: $(paste -sd ' ' <<<"$members")"
  for a in $members; do
    for b in $members; do
      grep -qx "$a $b" <<<"$edges" || continue
      echo "  $a -> $b: $(awk -v a="$a/" -v b="$b/" 'index($1, a) == 1 && index($2, b) == 1 { print $1 }' <<<"$checked" | sort -u | head -3 | paste -sd ' ')"
    done
  done
  faults=1
fi

[ $faults -eq 0 ] || exit 1
echo "ok: $(wc -l <<<"$edges") folder dependencies point downwards; $(grep -c . <<<"$known" || true) known includes listed to move"
