#!/usr/bin/env bash
# The letter keys as a piano in the real program: a key typed on its window sounds on the
# engine's output, and its release silences it again even when the Ctrl key or the octave
# changed while it was held (recorded with jack_rec, measured with sox).
source "$(dirname "$0")/lib/stage.sh" computer-keys
needs display jack
source "$ROOT/tests/scripts/lib/sound.sh"

start_program
wait_for_program
win=$(xdotool search --name '^Quivertane$' | head -1)
# No window manager on the test display: the keyboard follows the pointer into the window.
xdotool mousemove --window "$win" 680 120
xdotool windowfocus "$win" 2>/dev/null || true
expect_silence "$(peak_of 0.5 idle)" "before any key"

# Held A: a note; released while Ctrl is down: silence once the release has faded. A held
# piano note fades too, to silence in about two seconds, so the silence must come within a
# second of the release.
xdotool keydown a
until_sound held "A held"
xdotool keydown ctrl keyup a keyup ctrl
until_silence ctrl-release "A released with Ctrl held" 1

# Held A while X raises the octave: its release still ends the note A started.
xdotool keydown a
until_sound held-again "A held again"
xdotool key x
xdotool keyup a
until_silence octave-release "A released after the octave changed" 1

close_program
echo "computer keys: a held letter sounds; its release silences it after Ctrl or the octave changed"
