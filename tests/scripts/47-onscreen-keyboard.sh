#!/usr/bin/env bash
# The on-screen keyboard in the real program, played with the pointer: a pressed key lights
# and sounds on the engine's output, sliding on keeps one note sounding, sliding off the keys
# silences it while the button is still down, and the release or hiding the panel under a
# held key ends the note (recorded with jack_rec, measured with sox, pixels read with
# imagemagick).
source "$(dirname "$0")/lib/stage.sh" onscreen-keyboard
needs display jack
source "$ROOT/tests/scripts/lib/sound.sh"
pixel() {  # pixel X Y: "r,g,b" of a fresh screenshot of the window
  import -window "$win" "$OUT/shot.png"
  convert "$OUT/shot.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:
}
expect_pixel() {
  local got
  got=$(pixel "$1" "$2")
  [ "$got" = "$3" ] || fail "pixel $1,$2 is $got, expected $3 ($4)"
}

start_program
at_exit='xdotool mouseup 1 2>/dev/null'
wait_for_program
win=$(xdotool search --name '^Quivertane$' | head -1)
# In the 1360 x 920 window the keys span the bottom panel; white key 14 (C4) and 15 (D4)
# below the black keys, and the status line under them.
c4="695 860"
d4="741 860"
off="695 910"
point() { xdotool mousemove --window "$win" "$1" "$2"; sleep 0.3; }
point 680 120
xdotool windowfocus "$win" 2>/dev/null || true
sleep 0.5
expect_silence "$(peak_of 0.5 idle)" "before any key"
expect_pixel $c4 "255,255,255" "C4 unlit"

# The piano decays: listen first, then look (a screenshot can take a while on a busy machine).
point $c4
xdotool mousedown 1
sleep 0.1
expect_sound "$(peak_of 0.5 pressed)" "C4 pressed"
expect_pixel $c4 "185,218,255" "C4 lit while pressed"
xdotool mousemove --window "$win" $d4
sleep 0.1
expect_sound "$(peak_of 0.5 slid)" "slid onto D4"
expect_pixel $c4 "255,255,255" "C4 unlit after sliding on"
expect_pixel $d4 "185,218,255" "D4 lit"
point $off
sleep 1
expect_silence "$(peak_of 0.5 off-keys)" "slid off the keys, button still down"
xdotool mousemove --window "$win" $d4
sleep 0.1
expect_sound "$(peak_of 0.5 back)" "back onto D4"
xdotool mouseup 1
sleep 1
expect_silence "$(peak_of 0.5 released)" "released"

# Hidden (Ctrl+Shift+K) while the pointer holds a key: the note ends with the panel.
point $c4
xdotool mousedown 1
sleep 0.1
expect_sound "$(peak_of 0.5 held-again)" "C4 pressed again"
xdotool key ctrl+shift+k
sleep 1
expect_silence "$(peak_of 0.5 hidden)" "panel hidden under a held key"
xdotool mouseup 1

close_program
echo "on-screen keyboard: pressed keys light and sound; sliding, sliding off, release and hiding end their notes"
