#!/usr/bin/env bash
# The stage scripts' set-up (tests/scripts/lib/) and the runner (tests/run.sh), on small
# stages of their own and the real program:
# - a stage run alone starts the display and the JACK server it needs and stops them, and
#   whether it passes or fails (with the program and a MIDI source still running) nothing of
#   it is left: no process, no file in its temporary folder or HOME, no JACK shared memory;
# - with an Xvfb and a jackd that cannot start (stand-ins on PATH), a stage and the runner skip
#   what needs them outside CI, say so on their last line and exit 0, and fail under CI.
# Every case runs in a clean environment with a temporary folder and HOME of its own and a
# marker in its environment that no process may still carry afterwards. Where this machine's
# own servers cannot start, the cases that need them are skipped (exit status 77, which CTest
# reads as skipped), except under CI.
# Usage: scripts_test.sh BUILD
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?usage: scripts_test.sh BUILD}" && pwd)
source "$ROOT/tests/scripts/lib/services.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
faults=0 skips=0
fault() { echo "FAULT: $*"; faults=$((faults + 1)); }

# Stand-ins for servers that cannot start.
mkdir "$work/broken"
for tool in Xvfb jackd; do
  printf '#!/bin/sh\necho "%s: a stand-in that cannot start" >&2\nexit 1\n' "$tool" >"$work/broken/$tool"
  chmod +x "$work/broken/$tool"
done
# The small stages: one that needs both servers and closes the program, one that fails with
# the program and a MIDI source running.
cat >"$work/probe-pass.sh" <<EOF
source "$ROOT/tests/scripts/lib/stage.sh" probe-pass
needs display jack
echo "probe: JACK server \$JACK_DEFAULT_SERVER"
[[ \$HOME == "\$TMP"/* && \$TMPDIR == "\$TMP"/* ]] || fail "HOME and TMPDIR are not the stage's own"
start_program
wait_for_window
close_program
echo "probe: the program ran on display \$DISPLAY"
EOF
cat >"$work/probe-fail.sh" <<EOF
source "$ROOT/tests/scripts/lib/stage.sh" probe-fail
needs display jack
echo "probe: JACK server \$JACK_DEFAULT_SERVER"
jack_midiseq probe-keys 48000 0 60 24000 >/dev/null 2>&1 &
stage_pids+=(\$!)
start_program
wait_for_window
fail "a planted failure"
EOF

# run_case NAME WANT-STATUS LAST-LINE-PATTERN [VAR=value ...] -- COMMAND...: runs COMMAND in a
# clean environment and checks its exit status, its last line and what it left.
run_case() {
  local name=$1 want=$2 pattern=$3 envs=() rc=0 last left
  shift 3
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  local tmp=$work/$name/tmp home=$work/$name/home marker="QUIVERTANE_SCRIPTS_TEST=$name-$$"
  mkdir -p "$tmp" "$home"
  env -i PATH="$PATH" HOME="$home" TMPDIR="$tmp" QUIVERTANE_BUILD="$BUILD" "$marker" "${envs[@]}" \
    "$@" >"$work/$name/log" 2>&1 || rc=$?
  last=$(tail -n1 "$work/$name/log")
  echo "$name: exit status $rc, last line: $last"
  if [[ $last == *": skipped, for want of "* && $pattern != *skipped* && ${CI:-} != true ]]; then
    echo "skip: $name: the servers of this machine did not start"
    skips=$((skips + 1))
  else
    [ "$rc" = "$want" ] || fault "$name: exit status $rc, expected $want"
    grep -qE -- "$pattern" <<<"$last" || fault "$name: the last line does not match '$pattern'"
  fi
  left=$(find "$tmp" "$home" -mindepth 1 -maxdepth 1)
  [ -z "$left" ] || fault "$name: left files: $left"
  sleep 0.2
  left=$(run_leftovers "$marker")
  if [ -n "$left" ]; then
    fault "$name: left processes: $left"
    for pid in $(awk '{print $1}' <<<"$left"); do kill "$pid" 2>/dev/null || true; done
  fi
  local server
  server=$(sed -n 's/^probe: JACK server //p' "$work/$name/log")
  if [ -n "$server" ]; then
    left=$(JACK_DEFAULT_SERVER=$server jack_leftovers)
    [ -z "$left" ] || fault "$name: the JACK server left shared memory behind: $left"
  fi
  [ "$rc" = "$want" ] && [ -z "$left" ] || sed 's/^/  | /' "$work/$name/log"
}

broken=$work/broken:$PATH
run_case alone-passes 0 '^probe-pass.sh: passed$' -- bash "$work/probe-pass.sh"
run_case alone-fails 1 '^probe-fail.sh: failed \(exit status 1\)$' -- bash "$work/probe-fail.sh"
run_case alone-no-servers 0 'skipped, for want of a display \(Xvfb did not start\) and a JACK server \(jackd did not start\)$' \
  PATH="$broken" -- bash "$ROOT/tests/scripts/45-computer-keys.sh"
run_case alone-no-servers-ci 1 '' PATH="$broken" CI=true -- bash "$ROOT/tests/scripts/45-computer-keys.sh"
run_case run-no-servers 0 '; 2 skipped \(2 stages, 0 in part, 0 CTest tests\), for want of a display \(Xvfb did not start\) and a JACK server \(jackd did not start\)$' \
  PATH="$broken" QUIVERTANE_CTEST=none QUIVERTANE_STAGES="20 45" -- bash "$ROOT/tests/run.sh"
run_case run-no-servers-ci 1 '' PATH="$broken" CI=true -- bash "$ROOT/tests/run.sh"

[ "$faults" -eq 0 ] || { echo "$faults faults"; exit 1; }
[ "$skips" -eq 0 ] || { echo "skipped $skips cases for want of the servers"; exit 77; }
echo "ok: stages alone and the runner start, skip, fail and clean up as they should"
