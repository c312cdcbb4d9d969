# Shared set-up of the stage scripts. Each one starts with
#   source "$(dirname "$0")/lib/stage.sh" NAME
# and then has ROOT, BUILD, TMP, OUT (its own scratch folder, $TMP/NAME) and PROGRAM, the
# functions below, and an exit that stops whatever it started.
# Under tests/run.sh (which sets QUIVERTANE_RUN) a stage uses the run's folder, display and
# JACK server. Run alone (`bash tests/scripts/NN-name.sh`), it finds the build in build-test/
# (or QUIVERTANE_BUILD), makes a folder of its own for HOME, the temporary files and OUT,
# starts the display and the JACK server when it first needs one (see `own_servers`), and at its
# exit stops them and removes the folder; its last line says whether it passed or skipped.
set -euo pipefail
STAGE=$1
STAGE_FILE=$(basename "$0")
ROOT=${QUIVERTANE_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)}
BUILD=${QUIVERTANE_BUILD:-$ROOT/build-test}
BUILD=$(cd "$BUILD" 2>/dev/null && pwd || echo "$BUILD")
PROGRAM=$BUILD/quivertane
source "$ROOT/tests/scripts/lib/services.sh"

alone=""
[ -n "${QUIVERTANE_RUN:-}" ] || alone=1
app=""           # the program's PID while it runs
stage_pids=()    # other processes the stage started (sources, players): stopped at exit
stage_logs=()    # files `fail` shows besides the program's standard error
at_exit=""       # a command the exit runs first (such as releasing a held button)
skipped=()       # what the stage skipped for want of a server
skipped_all=""   # set when `needs` skipped the whole stage
servers_tried=""                # alone: whether the stage has started its servers
display_why="" jack_why=""      # alone: why it has none

# fail MESSAGE: reports the fault with the program's standard error and the stage's logs, and
# ends the stage with status 1.
fail() {
  echo "FAIL: $STAGE: $*" >&2
  local f
  for f in ${OUT:+"$OUT/program.err"} "${stage_logs[@]}" ${QUIVERTANE_JACK_LOG:+"$QUIVERTANE_JACK_LOG"}; do
    [ -s "$f" ] || continue
    echo "-- $f:" >&2
    tail -n 40 "$f" >&2
  done
  exit 1
}

# own_servers: alone, at its first `have` or `needs`, the stage starts both servers itself (a
# check may need a server that the program it started earlier found then). A server that does
# not start is a failure under CI (CI=true) and elsewhere leaves what needs it skipped.
own_servers() {
  [ -n "$alone" ] && [ -z "$servers_tried" ] || return 0
  servers_tried=1
  if ! start_display; then
    display_why="Xvfb did not start"
    service_failed "the display (Xvfb)" "$SERVICES_DIR/xvfb.log" || exit 1
  fi
  if ! start_jack; then
    jack_why="jackd did not start"
    service_failed "the JACK server" "$SERVICES_DIR/jackd.log" || exit 1
  fi
}

# have display|jack ...: true when the test display and the test's JACK server are there
# (started by tests/run.sh, or by the stage itself when it runs alone). Without one the check
# that needs it is skipped (noted for the run's last line), except under CI (CI=true), where a
# check that cannot run fails.
have() {
  local what missing=()
  own_servers
  for what in "$@"; do
    case $what in
      display) [ -n "${DISPLAY:-}" ] || missing+=("a display${display_why:+ ($display_why)}") ;;
      jack) [ -n "${QUIVERTANE_JACK:-}" ] || missing+=("a JACK server${jack_why:+ ($jack_why)}") ;;
      *) fail "have: unknown need '$what'" ;;
    esac
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local text="${missing[*]}"
  text=${text// a / and a }
  [ "${CI:-}" = true ] && fail "needs $text, and under CI nothing is skipped"
  echo "skip: $STAGE: what needs $text"
  skipped+=("$text")
  return 1
}
# needs display|jack ...: the whole stage needs them (see `have`).
needs() { have "$@" || { skipped_all=1; exit 0; }; }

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

# launch INPUT [VAR=value ...] [-- ARGS]: the real program in $OUT with that extra environment,
# its standard input from INPUT, its output in $OUT/program.out and $OUT/program.err.
launch() {
  local input=$1 envs=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do envs+=("$1"); shift; done
  [ "${1:-}" = -- ] && shift
  [ -x "$PROGRAM" ] || fail "no program at $PROGRAM: build it with ./test.sh (or point QUIVERTANE_BUILD at a build)"
  : >"$OUT/program.err"
  (cd "$OUT" && exec env "${envs[@]}" "$PROGRAM" "$@" <"$input" >"$OUT/program.out" 2>"$OUT/program.err") &
  app=$!
}
# start_program [VAR=value ...] [-- ARGS]: starts the program (see `launch`).
start_program() { launch /dev/null "$@"; }

# start_mcp_program [VAR=value ...]: starts the program with --mcp in $OUT with that extra
# environment, its requests from a fifo held open on descriptor 3 until the stage ends (or the
# next start); replies go to $OUT/program.out.
start_mcp_program() {
  at_exit='exec 3>&- 2>/dev/null'
  rm -f "$OUT/mcp.in"
  mkfifo "$OUT/mcp.in"
  launch "$OUT/mcp.in" "$@" -- --mcp
  exec 3>"$OUT/mcp.in"
}

# mcp_initialize CLIENT: the handshake a client opens with (its reply comes before the next).
mcp_initialize() {
  printf '%s\n' "{\"jsonrpc\":\"2.0\",\"id\":100,\"method\":\"initialize\",\"params\":{\"protocolVersion\":\"2024-11-05\",\"capabilities\":{},\"clientInfo\":{\"name\":\"$1\",\"version\":\"1\"}}}" \
    '{"jsonrpc":"2.0","method":"notifications/initialized"}' >&3
}

# mcp_call TOOL ARGUMENTS: one tools/call to a program started so; waits for its reply, leaves
# it in `reply` and fails on an error reply. Its ids count from 101, clear of the few a stage
# writes itself.
mcp_id=100
reply=""
mcp_call() {
  mcp_id=$((mcp_id + 1))
  printf '{"jsonrpc":"2.0","id":%d,"method":"tools/call","params":{"name":"%s","arguments":%s}}\n' \
    "$mcp_id" "$1" "$2" >&3
  timeout 15 sh -c "until grep -q '\"id\":$mcp_id[,}]' '$OUT/program.out'; do sleep 0.05; done" ||
    fail "no reply to $1"
  reply=$(grep "\"id\":$mcp_id[,}]" "$OUT/program.out" | tail -n 1)
  ! grep -q '"isError":true' <<<"$reply" || fail "$1 $2 failed"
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

# e2e_packages: the official MCP client's packages in tests/e2e, installed from its lockfile
# once a run. npm keeps its cache in the build folder, where the next run finds it (the first
# run fetches from the npm registry).
e2e_packages() {
  [ -e "$TMP/e2e-installed" ] && return 0
  (cd "$ROOT/tests/e2e" && npm ci --prefer-offline --no-audit --no-fund --no-update-notifier \
    --loglevel=error --cache "$BUILD/npm-cache") || fail "npm ci in tests/e2e"
  : >"$TMP/e2e-installed"
}
# e2e_test FILE...: runs tests/e2e's node test files one at a time against $PROGRAM. Under CI
# a test the file skips is a failure, as everywhere.
e2e_test() {
  e2e_packages
  local file skipped
  for file in "$@"; do
    (cd "$ROOT/tests/e2e" && QUIVERTANE_BIN=${QUIVERTANE_BIN:-$PROGRAM} \
      timeout 600 node --test --test-concurrency=1 "$file") | tee "$OUT/${file%.mjs}.tap" || fail "$file"
    skipped=$(sed -n 's/^# skipped //p' "$OUT/${file%.mjs}.tap" | tail -n1)
    [ "${CI:-}" != true ] || [ "${skipped:-0}" -eq 0 ] || fail "$file skipped $skipped tests, and under CI nothing is skipped"
  done
}

# What the stage skipped, for the run's last line: "FILE<TAB>stage|part<TAB>NEED" lines.
note_skips() {
  [ ${#skipped[@]} -gt 0 ] && [ -n "${QUIVERTANE_SKIPPED:-}" ] || return 0
  local text kind=part
  [ -z "$skipped_all" ] || kind=stage
  for text in "${skipped[@]}"; do
    printf '%s\t%s\t%s\n' "$STAGE_FILE" "$kind" "$text" >>"$QUIVERTANE_SKIPPED"
  done
}

stage_exit() {
  local rc=$? p
  trap - INT TERM
  [ -n "$at_exit" ] && { eval "$at_exit" || true; }
  stop_program || true
  for p in "${stage_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${stage_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  note_skips || true
  [ -n "$alone" ] || return 0
  stop_jack || true
  stop_display || true
  rm -rf "$TMP"
  local last="$STAGE_FILE: passed"
  if [ "$rc" -ne 0 ]; then
    last="$STAGE_FILE: failed (exit status $rc)"
  elif [ -n "$skipped_all" ]; then
    last="$STAGE_FILE: skipped, for want of ${skipped[*]}"
  elif [ ${#skipped[@]} -gt 0 ]; then
    last="$STAGE_FILE: passed; ${#skipped[@]} skipped, for want of $(printf '%s; ' "${skipped[@]}" | sed 's/; $//')"
  fi
  echo "$last"
}

if [ -n "$alone" ]; then
  # A folder of the stage's own for HOME, the temporary files and OUT, and servers of its own.
  TMP=$(mktemp -d "${TMPDIR:-/tmp}/quivertane-$STAGE.XXXXXX")
  trap stage_exit EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  SERVICES_DIR=$TMP
  own_environment "$TMP"
  unset QUIVERTANE_SKIPPED
  export QUIVERTANE_ROOT=$ROOT QUIVERTANE_BUILD=$BUILD QUIVERTANE_TMP=$TMP
else
  TMP=$QUIVERTANE_TMP
  trap stage_exit EXIT
  trap 'exit 143' TERM
fi
OUT=$TMP/$STAGE
rm -rf "$OUT"  # a stage run again starts from nothing (no fifo or file left from the first run)
mkdir -p "$OUT"
# Every stage starts on a server with no client left from the one before.
if [ -n "${QUIVERTANE_JACK:-}" ]; then jack_quiet; fi
