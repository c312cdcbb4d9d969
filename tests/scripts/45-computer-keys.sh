#!/usr/bin/env bash
# The letter keys as a piano in the real program: a key typed on its window sounds on the
# engine's output, and its release silences it again even when the Ctrl key or the octave
# changed while it was held (recorded with jack_rec, measured with sox).
set -euo pipefail
BUILD=${QUIVERTANE_BUILD:?}
TMP=${QUIVERTANE_TMP:?}
ROOT=${QUIVERTANE_ROOT:?}
OUT=$TMP/computer-keys
mkdir -p "$OUT"

if [ -z "${QUIVERTANE_JACK:-}" ] || [ -z "${DISPLAY:-}" ]; then
  echo "skip: needs a display and a JACK server"
  exit 0
fi

fail() { echo "computer keys: $*" >&2; cat "$OUT/program.err" >&2 || true; exit 1; }
peak_of() {  # peak_of SECONDS NAME: records the engine's output, prints its peak (the largest magnitude)
  timeout 20 jack_rec -f "$OUT/$2.wav" -d "$1" "Quivertane:outport 0" "Quivertane:outport 1" \
    >"$OUT/$2.log" 2>&1
  sox "$OUT/$2.wav" -n stat 2>&1 | awk -F: '/(Maximum|Minimum) amplitude/ {
    gsub(/ /, "", $2); v = $2 < 0 ? -$2 : $2; if (v > p) p = v } END { printf "%f\n", p }'
}
expect_sound() { echo "$2: peak $1"; awk -v p="$1" 'BEGIN { exit (p > 0.01) ? 0 : 1 }' || fail "$2: no sound (peak $1)"; }
expect_silence() { echo "$2: peak $1"; awk -v p="$1" 'BEGIN { exit (p < 0.0005) ? 0 : 1 }' || fail "$2: still sounding (peak $1)"; }

cc -O1 -o "$OUT/xwin" "$ROOT/tests/tools/xwin.c" -lX11
(cd "$OUT" && exec "$BUILD/quivertane" >"$OUT/program.out" 2>"$OUT/program.err") &
app=$!
trap 'kill $app 2>/dev/null || true' EXIT
timeout 15 sh -c 'until xwininfo -name Quivertane 2>/dev/null | grep -q IsViewable; do sleep 0.05; done' || fail "no window"
timeout 15 sh -c 'until jack_lsp 2>/dev/null | grep -qx "Quivertane:outport 1"; do sleep 0.1; done' ||
  fail "no engine ports"
win=$(xdotool search --name '^Quivertane$' | head -1)
# No window manager on the test display: the keyboard follows the pointer into the window.
xdotool mousemove --window "$win" 680 120
xdotool windowfocus "$win" 2>/dev/null || true
sleep 0.5
expect_silence "$(peak_of 0.5 idle)" "before any key"

# Held A: a note; released while Ctrl is down: silence once the release has faded.
xdotool keydown a
sleep 0.3
expect_sound "$(peak_of 0.5 held)" "A held"
xdotool keydown ctrl keyup a keyup ctrl
sleep 1
expect_silence "$(peak_of 0.5 ctrl-release)" "A released with Ctrl held"

# Held A while X raises the octave: its release still ends the note A started.
xdotool keydown a
sleep 0.3
xdotool key x
sleep 0.2
xdotool keyup a
sleep 1
expect_silence "$(peak_of 0.5 octave-release)" "A released after the octave changed"

"$OUT/xwin" close Quivertane
timeout 10 tail --pid="$app" -f /dev/null || fail "the program did not end"
wait "$app" || fail "exit status $? after closing the window"
trap - EXIT
echo "computer keys: a held letter sounds; its release silences it after Ctrl or the octave changed"
