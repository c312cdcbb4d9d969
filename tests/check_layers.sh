#!/usr/bin/env bash
# The folders under src/ are ranked in the order of the README's module map, lowest first, and
# a file may include headers only from its own folder or from folders of lower rank; every
# folder under src/ has its row in the map and every row its folder. Includes listed in
# tests/check_layers.allowed ("FILE HEADER" per line, paths below src/) are known ones still to
# be moved; an entry that no longer matches an include fails too, so the list only shrinks.
# Usage: check_layers.sh [SRC_DIR [ALLOWED_FILE [README]]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=${1:-$here/../src}
allowed=${2:-$here/check_layers.allowed}
readme=${3:-$src/../README.md}
cd "$src"

# The module map's rows "| `src/folder` | ... |", in order: their line number is the rank.
ranked=$(sed -nE 's#^\|\s*`src/([^`/]+)`\s*\|.*#\1#p' "$readme")
present=$(find . -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
faults=0
unmapped=$(comm -23 <(printf '%s\n' "$present") <(sort <<<"$ranked") | sed '/^$/d')
if [ -n "$unmapped" ]; then
  echo "folders under src/ without a row in the module map of $(basename "$readme"): $(paste -sd ' ' <<<"$unmapped")"
  faults=1
fi
gone=$(comm -13 <(printf '%s\n' "$present") <(sort <<<"$ranked") | sed '/^$/d')
if [ -n "$gone" ]; then
  echo "module map rows without a folder under src/: $(paste -sd ' ' <<<"$gone")"
  faults=1
fi

# "FILE HEADER" for every include of another folder's header: #include "folder/name.h".
folders=$(paste -sd '|' <<<"$present")
includes=$(grep -rHE '^\s*#\s*include\s+"' --include='*.h' --include='*.cpp' --include='*.hpp' . |
  sed -nE "s#^\./(([^/:]+)/[^:]*):\s*\#\s*include\s+\"(($folders)/[^\"]+)\".*#\2 \1 \3#p" |
  awk '$1 != substr($3, 1, index($3, "/") - 1) { print $2, $3 }' | sort -u)
known=$( { grep -vE '^\s*(#|$)' "$allowed" 2>/dev/null || true; } | awk '{ print $1, $2 }' | sort -u)

stale=$(comm -13 <(printf '%s\n' "$includes") <(printf '%s\n' "$known") | sed '/^$/d')
if [ -n "$stale" ]; then
  echo "listed in $(basename "$allowed") but no longer included (remove these lines):"
  sed 's/^/  /' <<<"$stale"
  faults=1
fi
checked=$(comm -23 <(printf '%s\n' "$includes") <(printf '%s\n' "$known") | sed '/^$/d')

# An include whose folder does not rank below the includer's (an unmapped folder ranks nowhere
# and was named above).
upward=$(awk 'NR == FNR { rank[$1] = NR; next }
  NF { split($1, a, "/"); split($2, b, "/")
       if ((a[1] in rank) && (b[1] in rank) && rank[b[1]] > rank[a[1]])
         printf "%s %s (%s ranks %d, %s %d)\n", $1, $2, a[1], rank[a[1]], b[1], rank[b[1]] }' \
  <(printf '%s\n' "$ranked") <(printf '%s\n' "$checked"))
if [ -n "$upward" ]; then
  echo "includes of a folder ranked above the includer's in the module map:"
  sed 's/^/  /' <<<"$upward"
  faults=1
fi

[ $faults -eq 0 ] || exit 1
edges=$(awk 'NF { split($1, a, "/"); split($2, b, "/"); print a[1], b[1] }' <<<"$checked" | sort -u | grep -c . || true)
echo "ok: $edges folder dependencies point down the module map's $(grep -c . <<<"$ranked") ranks; $(grep -c . <<<"$known" || true) known includes listed to move"
