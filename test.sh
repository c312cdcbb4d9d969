#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests (CTest), then every
# stage script in tests/scripts/ (outside tools, the real window, fuzzing, the MCP client).
# Starts its own Xvfb and dummy JACK server and stops them on exit, also on failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
./scripts/install-deps.sh

BUILD=${QUIVERTANE_BUILD:-$here/build-test}
jobs=$(nproc)
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$jobs"

# Hermetic run: no test touches the user's files or a running desktop.
W=$(mktemp -d)
mkdir -m700 "$W/rt"
export HOME=$W XDG_RUNTIME_DIR=$W/rt MESA_SHADER_CACHE_DISABLE=true
export QUIVERTANE_BUILD=$BUILD QUIVERTANE_ROOT=$here QUIVERTANE_TMP=$W
pids=()
cleanup() {
  for p in "${pids[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$W"
}
trap cleanup EXIT

# A display of our own for the window tests: Xvfb picks a free number and reports it, so two
# runs on one machine never share a display.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$W/display" >"$W/xvfb.log" 2>&1 & pids+=($!)
DISP=""
for _ in $(seq 100); do
  DISP=$(head -n1 "$W/display" 2>/dev/null || true)
  [ -n "$DISP" ] && break
  sleep 0.1
done
[ -n "$DISP" ] || { echo "Xvfb did not start" >&2; cat "$W/xvfb.log" >&2; exit 1; }
export DISPLAY=":$DISP"
timeout 10 sh -c 'until xwininfo -root >/dev/null 2>&1; do sleep 0.1; done'

# A dummy-driver JACK server: sound and MIDI without hardware.
export JACK_DEFAULT_SERVER="quivertane-test-$$"
# JACK's registry in shared memory has eight server slots, and a server that was killed
# hard keeps its slot. With no JACK server running at all, every entry is stale: clear them.
if ! pgrep -x jackd >/dev/null 2>&1 && ! pgrep -x jackdbus >/dev/null 2>&1; then
  rm -f /dev/shm/jack-shm-registry /dev/shm/jack_sem.* 2>/dev/null || true
fi
jackd --no-realtime -d dummy -r 48000 -p 512 >"$W/jackd.log" 2>&1 & pids+=($!)
if timeout 15 jack_wait -w -t 10 >/dev/null 2>&1; then
  export QUIVERTANE_JACK=1
else
  echo "warning: the JACK server did not start; device tests will be skipped" >&2
  tail -n 5 "$W/jackd.log" >&2 || true
fi

ctest --test-dir "$BUILD" --output-on-failure -j"$jobs" --timeout 600

for stage in tests/scripts/*.sh; do
  [ -e "$stage" ] || continue
  echo "== $stage"
  bash "$stage"
done
echo "all tests passed"
