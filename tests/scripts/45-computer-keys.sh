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
source "$ROOT/tests/scripts/lib/sound.sh"

cc -O1 -o "$OUT/xwin" "$ROOT/tests/tools/xwin.c" -lX11
(cd "$OUT" && exec "$BUILD/quivertane" >"$OUT/program.out" 2>"$OUT/program.err") &
app=$!
trap 'kill $app 2>/dev/null || true' EXIT
wait_for_program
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
