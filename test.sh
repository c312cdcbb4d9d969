#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests (CTest), then every
# stage script in tests/scripts/ (outside tools, the real window, fuzzing, the MCP client).
# Starts its own Xvfb and dummy JACK server and stops them on exit, also on failure: the
# programs first, then the sound server, so that it gives back its slot in JACK's shared memory.
# Under CI (CI=true) a display or sound server that does not start fails the run with its log;
# elsewhere the tests that need it are skipped and the last line says so.
# QUIVERTANE_JOBS sets the build's and CTest's parallelism (default: every processor).
# For work on one part: QUIVERTANE_CTEST=REGEX runs only the CTest tests it matches ("none":
# no CTest test), QUIVERTANE_STAGES="62 65" only the stage scripts whose names start so ("none":
# no stage). Both unset, as under CI, run everything.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
source tests/scripts/lib/jack.sh  # jack_leftovers, free_dead_jack_slots
./scripts/install-deps.sh

BUILD=${QUIVERTANE_BUILD:-$here/build-test}
jobs=${QUIVERTANE_JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$jobs"

# Hermetic run: no test touches the user's files or a running desktop.
W=$(mktemp -d)
mkdir -m700 "$W/rt"
export HOME=$W XDG_RUNTIME_DIR=$W/rt MESA_SHADER_CACHE_DISABLE=true
export QUIVERTANE_BUILD=$BUILD QUIVERTANE_ROOT=$here QUIVERTANE_TMP=$W QUIVERTANE_JOBS=$jobs
# What the stages skip, one line each (tests/scripts/lib/stage.sh writes it).
export QUIVERTANE_SKIPPED=$W/skipped
: >"$QUIVERTANE_SKIPPED"
ci=""; [ "${CI:-}" = true ] && ci=1
# Under CI every test runs, whatever the filters say.
[ -n "$ci" ] && unset QUIVERTANE_CTEST QUIVERTANE_STAGES

xvfb_pid="" jackd_pid="" stage_pid=""
# A service that did not start: under CI the run fails with its whole log (the reason is at
# its top); elsewhere what needs it is skipped.
not_started() {  # not_started WHAT LOG
  if [ -n "$ci" ]; then
    echo "FAIL: $1 did not start; its log:" >&2
    cat "$2" >&2 || true
    exit 1
  fi
  echo "warning: $1 did not start; what needs it is skipped. Its log:" >&2
  cat "$2" >&2 || true
  echo "$1 (did not start)" >>"$QUIVERTANE_SKIPPED"
}
# Ends the JACK server once its clients have left: one stopped under a connected client dies
# on a broken pipe and keeps its registry slot (after eight of those no server starts at all).
stop_jack() {
  [ -n "$jackd_pid" ] || return 0
  local pid=$jackd_pid
  jackd_pid=""
  timeout 10 sh -c 'while jack_lsp 2>/dev/null | grep -qv "^system:"; do sleep 0.1; done' ||
    echo "warning: clients still on the JACK server: $(jack_lsp 2>&1 | grep -v '^system:' | tr '\n' ' ')" >&2
  kill "$pid" 2>/dev/null || true
  if ! timeout 10 tail --pid="$pid" -f /dev/null; then
    kill -9 "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}
cleanup() {
  # A stage runs in a process group of its own: whatever it left running goes with it.
  [ -n "$stage_pid" ] && kill -- -"$stage_pid" 2>/dev/null || true
  stop_jack
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$W"
}
trap cleanup EXIT

# A display of our own for the window tests: Xvfb picks a free number and reports it, so two
# runs on one machine never share a display. -noreset: by default the server resets when its
# last client leaves, and a program that connects during the reset (the next stage's, started
# at once) finds no display.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$W/display" >"$W/xvfb.log" 2>&1 &
xvfb_pid=$!
DISP=""
for _ in $(seq 100); do
  DISP=$(head -n1 "$W/display" 2>/dev/null || true)
  [ -n "$DISP" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -n "$DISP" ] && DISPLAY=":$DISP" timeout 10 sh -c 'until xwininfo -root >/dev/null 2>&1; do sleep 0.1; done'; then
  export DISPLAY=":$DISP"
else
  unset DISPLAY
  not_started "the display (Xvfb)" "$W/xvfb.log"
fi

# A dummy-driver JACK server: sound and MIDI without hardware. It is named after this run's
# display, which no other live run has: a run that was killed hard leaves its server's slot
# under a name the next run on that display reuses, and JACK takes back a dead server's slot
# only under its own name.
display_number=${DISPLAY:+${DISPLAY#:}}
export JACK_DEFAULT_SERVER="quivertane-test-${display_number:-p$$}"
# JACK's registry in shared memory has eight server slots, and a server that was killed
# hard keeps its slot. With no JACK server running at all, every entry is stale: clear them.
# Otherwise clear the slots of servers whose process is gone.
if ! pgrep -x jackd >/dev/null 2>&1 && ! pgrep -x jackdbus >/dev/null 2>&1; then
  rm -f /dev/shm/jack-shm-registry /dev/shm/jack_sem.* 2>/dev/null || true
else
  free_dead_jack_slots
fi
jackd --no-realtime -d dummy -r 48000 -p 512 >"$W/jackd.log" 2>&1 &
jackd_pid=$!
if timeout 15 jack_wait -w -t 10 >/dev/null 2>&1; then
  export QUIVERTANE_JACK=1
  export QUIVERTANE_JACK_LOG=$W/jackd.log  # shown with a failing stage's logs
else
  stop_jack
  not_started "the JACK server" "$W/jackd.log"
fi

ctest_only=${QUIVERTANE_CTEST:-}
if [ "$ctest_only" != none ]; then
  ctest --test-dir "$BUILD" --output-on-failure -j"$jobs" --timeout 600 ${ctest_only:+-R "$ctest_only"}
fi
stage_wanted() {  # stage_wanted SCRIPT: whether QUIVERTANE_STAGES selects it
  [ -z "${QUIVERTANE_STAGES:-}" ] && return 0
  local base p
  base=$(basename "$1")
  for p in $QUIVERTANE_STAGES; do
    [ "$p" != none ] && [ "${base#"$p"}" != "$base" ] && return 0
  done
  return 1
}

# A stage runs in a process group of its own, so that whatever it leaves running goes with it.
# A stage that fails fails the run: its waits are on conditions with deadlines, so a failure
# is a fault to find, not bad luck.
run_stage() {  # run_stage SCRIPT: its exit status
  setsid -w bash "$1" &
  stage_pid=$!
  local rc=0
  wait "$stage_pid" || rc=$?
  stage_pid=""
  return "$rc"
}
for stage in tests/scripts/*.sh; do
  [ -e "$stage" ] || continue
  stage_wanted "$stage" || continue
  echo "== $stage"
  rc=0
  run_stage "$stage" || rc=$?
  [ "$rc" -eq 0 ] || { echo "FAIL: $stage (exit status $rc)" >&2; exit 1; }
done

if [ -n "${QUIVERTANE_JACK:-}" ]; then
  stop_jack
  left=$(jack_leftovers)
  [ -z "$left" ] || { echo "FAIL: the JACK server left shared memory behind: $left" >&2; exit 1; }
fi
if [ -s "$QUIVERTANE_SKIPPED" ]; then
  echo "the tests that ran passed; skipped what needs: $(paste -sd ';' "$QUIVERTANE_SKIPPED" | sed 's/;/; /g')"
else
  echo "all tests passed"
fi
