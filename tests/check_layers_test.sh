#!/usr/bin/env bash
# check_layers.sh on small source trees ranked by a small module map: a clean one passes; an
# include of a higher-ranked folder (an app/ header from below, a view including chrome/, one
# edge of a loop), a folder missing from the map, a map row without its folder and a stale
# allow-list entry each fail with their own message.
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check_layers.sh
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT

tree() {  # tree NAME "FILE:INCLUDE" ...: a tree of empty files with those includes
  rm -rf "${t:?}/$1"
  local name=$1 spec
  shift
  for spec in "$@"; do
    mkdir -p "$t/$name/$(dirname "${spec%%:*}")"
    [ -z "${spec#*:}" ] || echo "#include \"${spec#*:}\"" >>"$t/$name/${spec%%:*}"
    touch "$t/$name/${spec%%:*}"
  done
}
map() {  # map TREE FOLDER...: the tree's module map, lowest rank first
  local name=$1 f
  shift
  { echo "| folder | what it holds |"; echo "|---|---|"; for f in "$@"; do echo "| \`src/$f\` | $f |"; done; } >"$t/$name.md"
}
expect() {  # expect pass|fail TEXT TREE ALLOWED
  local out rc=0
  out=$(bash "$check" "$t/$3" "$4" "$t/$3.md" 2>&1) || rc=$?
  if [ "$1" = pass ] && [ $rc -ne 0 ]; then echo "FAIL: $3 should pass: $out"; exit 1; fi
  if [ "$1" = fail ] && [ $rc -eq 0 ]; then echo "FAIL: $3 should fail: $out"; exit 1; fi
  grep -qF -- "$2" <<<"$out" || { echo "FAIL: $3: no '$2' in: $out"; exit 1; }
}
: >"$t/none"
tree clean "model/a.h:" "edit/b.cpp:model/a.h" "app/c.cpp:edit/b.h" "app/d.cpp:app/c.h" "main.cpp:app/d.h"
map clean model edit app
expect pass "ok: 2 folder dependencies" clean "$t/none"
tree upward "model/a.h:" "app/app_state.h:model/a.h" "edit/b.cpp:app/app_state.h"
map upward model edit app
expect fail "edit/b.cpp app/app_state.h (edit ranks 2, app 3)" upward "$t/none"
# A view drawing with a helper of the frame above it: no loop, yet an upward include.
tree view "widgets/w.h:" "chrome/menus.cpp:widgets/w.h" "mixer/strip_ui.cpp:chrome/menus_ui.h"
map view widgets mixer chrome
expect fail "mixer/strip_ui.cpp chrome/menus_ui.h" view "$t/none"
tree loop "engine/a.cpp:record/r.h" "record/r.cpp:chrome/w.h" "chrome/w.cpp:engine/e.h" "model/m.h:"
map loop model chrome record engine
expect fail "chrome/w.cpp engine/e.h" loop "$t/none"
echo "chrome/w.cpp engine/e.h" >"$t/allowed"
expect pass "1 known includes" loop "$t/allowed"
echo "edit/gone.cpp app/app_state.h" >>"$t/allowed"
expect fail "edit/gone.cpp app/app_state.h" loop "$t/allowed"
map loop model chrome engine
expect fail "without a row in the module map of loop.md: record" loop "$t/none"
map clean model edit app mcp
expect fail "module map rows without a folder under src/: mcp" clean "$t/none"
echo "ok: check_layers.sh passes a clean tree and names upward includes, unmapped folders, stale rows and entries"
