#!/usr/bin/env bash
# check_layers.sh on small source trees: a clean one passes; an app/ header included from
# below, a loop of folders and a stale allow-list entry each fail with their own message.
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
expect() {  # expect pass|fail TEXT TREE ALLOWED
  local out rc=0
  out=$(bash "$check" "$t/$3" "$4" 2>&1) || rc=$?
  if [ "$1" = pass ] && [ $rc -ne 0 ]; then echo "FAIL: $3 should pass: $out"; exit 1; fi
  if [ "$1" = fail ] && [ $rc -eq 0 ]; then echo "FAIL: $3 should fail: $out"; exit 1; fi
  grep -qF -- "$2" <<<"$out" || { echo "FAIL: $3: no '$2' in: $out"; exit 1; }
}
: >"$t/none"
tree clean "model/a.h:" "edit/b.cpp:model/a.h" "app/c.cpp:edit/b.h" "app/d.cpp:app/c.h" "main.cpp:app/d.h"
expect pass "ok: 2 folder dependencies" clean "$t/none"
tree upward "model/a.h:" "app/app_state.h:model/a.h" "edit/b.cpp:app/app_state.h"
expect fail "edit/b.cpp app/app_state.h" upward "$t/none"
tree loop "engine/a.cpp:record/r.h" "record/r.cpp:chrome/w.h" "chrome/w.cpp:engine/e.h" "model/m.h:"
expect fail "around a loop: chrome engine record" loop "$t/none"
echo "engine/a.cpp record/r.h" >"$t/allowed"
expect pass "1 known includes" loop "$t/allowed"
echo "edit/gone.cpp app/app_state.h" >>"$t/allowed"
expect fail "edit/gone.cpp app/app_state.h" loop "$t/allowed"
echo "ok: check_layers.sh passes a clean tree and names upward includes, loops and stale entries"
