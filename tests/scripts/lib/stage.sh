# Shared set-up of the stage scripts. Each one starts with
#   source "$(dirname "$0")/lib/stage.sh" NAME
# and then has ROOT, BUILD, TMP, OUT (its own scratch folder, $TMP/NAME) and PROGRAM, the
# functions below, and an exit that stops whatever it started. test.sh sets the variables and
# starts the display and the JACK server; run alone, a stage finds the build in build/.
set -euo pipefail
STAGE=$1
ROOT=${QUIVERTANE_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)}
BUILD=${QUIVERTANE_BUILD:-$ROOT/build}
TMP=${QUIVERTANE_TMP:-$(mktemp -d)}
OUT=$TMP/$STAGE
PROGRAM=$BUILD/quivertane
rm -rf "$OUT"  # a stage run again starts from nothing (no fifo or file left from the first run)
mkdir -p "$OUT"

app=""           # the program's PID while it runs
stage_pids=()    # other processes the stage started (sources, players): stopped at exit
stage_logs=()    # files `fail` shows besides the program's standard error
at_exit=""       # a command the exit runs first (such as releasing a held button)

# fail MESSAGE: reports the fault with the program's standard error and the stage's logs, and
# ends the stage with status 1.
fail() {
  echo "FAIL: $STAGE: $*" >&2
  local f
  for f in "$OUT/program.err" "${stage_logs[@]}" ${QUIVERTANE_JACK_LOG:+"$QUIVERTANE_JACK_LOG"}; do
    [ -s "$f" ] || continue
    echo "-- $f:" >&2
    tail -n 40 "$f" >&2
  done
  exit 1
}

# have display|jack ...: true when the test display and the test's JACK server (both started
# by test.sh) are there. Without one the check that needs it is skipped (noted for test.sh's
# last line), except under CI (CI=true), where a check that cannot run fails.
have() {
  local what missing=()
  for what in "$@"; do
    case $what in
      display) [ -n "${DISPLAY:-}" ] || missing+=("a display") ;;
      jack) [ -n "${QUIVERTANE_JACK:-}" ] || missing+=("a JACK server") ;;
      *) fail "have: unknown need '$what'" ;;
    esac
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local text="${missing[*]}"
  text=${text// a / and a }
  [ "${CI:-}" = true ] && fail "needs $text, and under CI nothing is skipped"
  echo "skip: $STAGE: what needs $text"
  if [ -n "${QUIVERTANE_SKIPPED:-}" ]; then echo "$STAGE ($text)" >>"$QUIVERTANE_SKIPPED"; fi
  return 1
}
# jack_quiet: waits until the JACK server has no client but its own. The stages find the
# program's streams by their client names ("Quivertane", then "Quivertane-01"), and a client
# that an earlier stage ended is only dropped by the server a little later: were it still
# there, the names would shift and the stage would record the wrong ports.
jack_quiet() {
  timeout 15 sh -c 'while jack_lsp 2>/dev/null | grep -qv "^system:"; do sleep 0.1; done' ||
    fail "clients left on the JACK server: $(jack_lsp 2>&1 | grep -v '^system:' | tr '\n' ' ')"
}
# program_left_server: waits until none of the program's clients (engine, metronome, MIDI) is
# on the JACK server. A program started while the last one's clients linger would get the
# names with "-01" and the stage would wait for ports that never come.
program_left_server() {
  [ -n "${QUIVERTANE_JACK:-}" ] || return 0
  timeout 15 sh -c 'while jack_lsp 2>/dev/null | grep -q "^Quivertane"; do sleep 0.1; done' ||
    fail "the program's clients stayed on the JACK server: $(jack_lsp 2>&1 | grep '^Quivertane' | tr '\n' ' ')"
}
# wait_for SECONDS WHAT COMMAND...: runs COMMAND (a function of the stage may set `seen` to
# what it found) every 0.1 s until it succeeds; fails with WHAT and `seen` after SECONDS.
wait_for() {
  local deadline=$(($(date +%s%3N) + $1 * 1000)) what=$2
  shift 2
  seen=""
  until "$@"; do
    [ "$(date +%s%3N)" -lt "$deadline" ] || fail "$what${seen:+ ($seen)}"
    sleep 0.1
  done
}
# needs display|jack ...: the whole stage needs them (see `have`).
needs() { have "$@" || exit 0; }

# start_program [VAR=value ...] [-- ARGS]: starts the real program in $OUT with that extra
# environment; its output goes to $OUT/program.out and $OUT/program.err.
start_program() {
  local envs=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do envs+=("$1"); shift; done
  [ "${1:-}" = -- ] && shift
  : >"$OUT/program.err"
  (cd "$OUT" && exec env "${envs[@]}" "$PROGRAM" "$@" >"$OUT/program.out" 2>"$OUT/program.err") &
  app=$!
}

# start_mcp_program [VAR=value ...]: starts the program with --mcp in $OUT with that extra
# environment, its requests from a fifo held open on descriptor 3 until the stage ends (or the
# next start); replies go to $OUT/program.out.
start_mcp_program() {
  at_exit='exec 3>&- 2>/dev/null'
  rm -f "$OUT/mcp.in"
  mkfifo "$OUT/mcp.in"
  (cd "$OUT" && exec env "$@" "$PROGRAM" --mcp <"$OUT/mcp.in" >"$OUT/program.out" 2>"$OUT/program.err") &
  app=$!
  exec 3>"$OUT/mcp.in"
}

# mcp_call TOOL ARGUMENTS: one tools/call to a program started so; waits for its reply and fails
# on an error reply. Its ids count from 101, clear of the few a stage writes itself.
mcp_id=100
mcp_call() {
  mcp_id=$((mcp_id + 1))
  printf '{"jsonrpc":"2.0","id":%d,"method":"tools/call","params":{"name":"%s","arguments":%s}}\n' \
    "$mcp_id" "$1" "$2" >&3
  timeout 15 sh -c "until grep -q '\"id\":$mcp_id[,}]' '$OUT/program.out'; do sleep 0.05; done" ||
    fail "no reply to $1"
  ! grep "\"id\":$mcp_id[,}]" "$OUT/program.out" | grep -q '"isError":true' || fail "$1 $2 failed"
}

# wait_for_window: waits for the program's window to be mapped on the display.
wait_for_window() {
  timeout 15 sh -c 'until xwininfo -name Quivertane 2>/dev/null | grep -q IsViewable; do sleep 0.05; done' ||
    fail "no window appeared"
}
window_id() { xwininfo -name Quivertane | awk '/Window id/ {print $4}'; }

# xwin ARGS: the small X client in tests/tools (closes a window, reads its icon), built once.
xwin() {
  [ -x "$TMP/xwin" ] || cc -O1 -o "$TMP/xwin" "$ROOT/tests/tools/xwin.c" -lX11
  "$TMP/xwin" "$@"
}

# close_program: closes the window as a window manager would; the program must end with
# status 0 within ten seconds.
close_program() {
  xwin close Quivertane
  timeout 10 tail --pid="$app" -f /dev/null || fail "the program did not end after its window was closed"
  local rc=0
  wait "$app" || rc=$?
  app=""
  [ "$rc" -eq 0 ] || fail "exit status $rc after closing the window"
  program_left_server
}

# stop_program: ends the program and waits until it is gone, so that it has left the sound
# server before anything stops that server.
stop_program() {
  [ -n "$app" ] || return 0
  kill "$app" 2>/dev/null || true
  timeout 10 tail --pid="$app" -f /dev/null || kill -9 "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}

stage_exit() {
  [ -n "$at_exit" ] && { eval "$at_exit" || true; }
  stop_program
  local p
  for p in "${stage_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${stage_pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap stage_exit EXIT
# Every stage starts on a server with no client left from the one before.
if [ -n "${QUIVERTANE_JACK:-}" ]; then jack_quiet; fi
