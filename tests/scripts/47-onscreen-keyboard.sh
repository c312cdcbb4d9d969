#!/usr/bin/env bash
# The on-screen keyboard in the real program, played with the pointer: a pressed key lights
# and sounds on the engine's output, sliding on keeps one note sounding, sliding off the keys
# silences it while the button is still down, and the release or hiding the panel under a
# held key ends the note (recorded with jack_rec, measured with sox, pixels read with
# imagemagick).
source "$(dirname "$0")/lib/stage.sh" onscreen-keyboard
needs display jack
source "$ROOT/tests/scripts/lib/sound.sh"
source "$ROOT/tests/scripts/lib/pixels.sh"
shot=$OUT/shot.png

start_program
at_exit='xdotool mouseup 1 2>/dev/null'
wait_for_program
win=$(xdotool search --name '^Quivertane$' | head -1)
id=$win
# In the 1360 x 920 window the keys span the bottom panel; white key 14 (C4) and 15 (D4)
# below the black keys, and the status line under them.
c4="695 860"
d4="741 860"
off="695 910"
point() { xdotool mousemove --window "$win" "$1" "$2"; }
point 680 120
xdotool windowfocus "$win" 2>/dev/null || true
expect_silence "$(peak_of 0.5 idle)" "before any key"
wait_pixel $c4 "255,255,255" "C4 unlit"

# The piano decays, to silence in about two seconds while held: listen first, then look (a
# screenshot can take a while on a busy machine), and an ended note must be silent within a
# second.
point $c4
xdotool mousedown 1
until_sound pressed "C4 pressed"
wait_pixel $c4 "185,218,255" "C4 lit while pressed"
point $d4
until_sound slid "slid onto D4"
wait_pixel $c4 "255,255,255" "C4 unlit after sliding on"
wait_pixel $d4 "185,218,255" "D4 lit"
point $off
until_silence off-keys "slid off the keys, button still down" 1
point $d4
until_sound back "back onto D4"
xdotool mouseup 1
until_silence released "released" 1

# Hidden (Ctrl+Shift+K) while the pointer holds a key: the note ends with the panel.
point $c4
xdotool mousedown 1
until_sound held-again "C4 pressed again"
xdotool key ctrl+shift+k
until_silence hidden "panel hidden under a held key" 1
xdotool mouseup 1

close_program
echo "on-screen keyboard: pressed keys light and sound; sliding, sliding off, release and hiding end their notes"
