#!/usr/bin/env bash
# The mixer page in the real program on the test display and sound server. Through the
# assistant server: a soloed flute playing A4 puts the top of the analyzer's curve at 440 Hz
# on its axis; a compressor with 24 dB of makeup lights both master clip lamps, and a click on
# one meter puts out only its own. Without the server: after play and stop with the mixer
# shown, the window stops drawing once the held peak lines have fallen. Screenshots with
# imagemagick, the pointer and keys with xdotool.
source "$(dirname "$0")/lib/stage.sh" mixer
needs display jack
source "$ROOT/tests/scripts/lib/sound.sh"
source "$ROOT/tests/scripts/lib/pixels.sh"
shot=$OUT/shot.png

point() { xdotool mousemove --window "$win" "$1" "$2"; }
shoot() { screenshot; }
last_pixel() { pixel_in "$shot" "$@"; }  # last_pixel X Y: "r,g,b" of the last screenshot
# The pixels of a region of the last screenshot as "x y r g b" lines, in window coordinates.
region() {
  convert "$shot" -crop "$3x$4+$1+$2" +repage -depth 8 txt:- |
    awk -v ox="$1" -v oy="$2" -F'[,:() ]+' 'NR > 1 { print $1 + ox, $2 + oy, $3, $4, $5 }'
}
plot_shown() { shoot; region 560 600 500 1 | awk '$3 == 248 && $4 == 248 && $5 == 251 { f = 1 } END { exit !f }'; }
changed() { [ "$(signature "$1" "$2" "$3" "$4")" != "$5" ]; }
# Once the window has drawn its menu bar: the Track menu's "Show Mixer & Effects", then the
# pointer off the page, once the page's analyzer plot is drawn.
show_mixer() {
  local menu
  wait_for 10 "the window's menu bar is not drawn" menu_bar_drawn
  menu=$(signature 120 60 200 60)
  click 120 14
  wait_for 5 "the Track menu did not open" changed 120 60 200 60 "$menu"
  click 170 96
  # The pointer stays until the page shows: a frame takes a click where the pointer is then.
  wait_for 5 "no analyzer plot on the mixer page" plot_shown
  point 700 150
}

# The analyzer's plot area R, found by its fill (248,248,251) in the master column of the last
# screenshot: sets r_left r_right (last filled column) r_top r_bottom.
find_plot() {
  read -r r_left r_right < <(region 560 600 500 1 | awk '$3 == 248 && $4 == 248 && $5 == 251 {
    if (min == "" || $1 < min) min = $1; if ($1 > max) max = $1 } END { print min, max }')
  [ -n "$r_left" ] || fail "no analyzer plot on the mixer page"
  read -r r_top r_bottom < <(region $((r_left + 24)) 457 1 300 | awk '$3 == 248 && $4 == 248 && $5 == 251 {
    if (min == "" || $2 < min) min = $2; if ($2 > max) max = $2 } END { print min, max }')
}

# 1. With the assistant server: the flute's spectrum and the clip lamps.
start_mcp_program
call() { mcp_call "$@"; }
mcp_initialize mixer-stage
wait_for_program
win=$(xdotool search --name '^Quivertane$' | head -1)
id=$win
call add_track '{"instrument":"Flute"}'
call add_midi_clip '{"track":3,"start":0,"length":16}'
call add_notes '{"track":3,"clip":0,"notes":[{"start":0,"length":16,"key":69,"velocity":1}]}'
call set_track '{"track":3,"solo":true,"volume":1}'
show_mixer
call transport '{"action":"play"}'
# The flute swells and breathes: any clear sound will do here, the spectrum is the check.
until_peak flute "the soloed flute" 10 'p > 0.002' "no sound"
shoot
find_plot
p_left=$((r_left + 26)); p_right=$((r_right + 1 - 6)); p_top=$((r_top + 6)); p_bottom=$((r_bottom + 1 - 16))
# 48 kHz: the axis runs from 20 Hz to 20 kHz.
want_x=$(awk -v l="$p_left" -v r="$p_right" 'BEGIN { printf "%.1f\n", l + log(440 / 20) / log(1000) * (r - l) }')
# The curve's line is the accent blue; its topmost pixels in a fresh screenshot give the
# loudest frequency. The curve rises and smooths over a few frames after the sound starts.
curve_top() {
  shoot
  top_x=$(region "$p_left" "$p_top" $((p_right - p_left)) $((p_bottom - p_top)) |
    awk '$3 <= 60 && $4 >= 100 && $4 <= 145 && $5 >= 235 { if (best == "" || $2 < best) { best = $2; sx = 0; n = 0 }
         if ($2 == best) { sx += $1; n++ } } END { if (n) printf "%.1f\n", sx / n }')
}
at_440() {
  curve_top
  seen="the top at x ${top_x:-nowhere}"
  [ -n "$top_x" ] && awk -v a="$top_x" -v b="$want_x" 'BEGIN { d = a - b; exit (d <= 4 && d >= -4) ? 0 : 1 }'
}
wait_for 5 "the curve's top is not within 4 px of 440 Hz at x $want_x" at_440
echo "curve top at x $top_x, 440 Hz at x $want_x"

# 24 dB of makeup with the threshold at the top (no gain reduction), and the equalizer's mid
# band raised at the note, take even a quiet flute past full scale before the limiter.
call set_effect '{"track":3,"params":{"comp.on":true,"comp.makeup":24,"comp.threshold":0,"eq.on":true,"eq.mid":15,"eq.mid_freq":440}}'
lamp_left=$((r_right + 1 + 3 + 4)); lamp_right=$((lamp_left + 11)); lamp_y=$((r_top + 2))
red="255,59,48"
lamps_lit() {
  shoot
  seen="left $(last_pixel $lamp_left $lamp_y), right $(last_pixel $lamp_right $lamp_y)"
  [ "$(last_pixel $lamp_left $lamp_y)" = "$red" ] && [ "$(last_pixel $lamp_right $lamp_y)" = "$red" ]
}
# On a machine loaded past 40 the lamps lit only after 5 to 30 s, the engine's client missing
# JACK periods meanwhile; lamps that never light still fail.
wait_for 30 "the clip lamps did not both light" lamps_lit
call transport '{"action":"stop"}'
# Without the gain the flute's release tail no longer reaches full scale, so only the click can
# put a latched lamp out. It is clicked once the output is silent and a frame has read the
# meters since (a tool call is answered by a frame, which draws them).
call set_effect '{"track":3,"params":{"comp.on":false,"eq.on":false}}'
until_silence stopped "the stopped flute"
call get_project '{}'
call get_project '{}'
# The pointer rests on the meter until a frame shows its hover text, then clicks: a click
# whose pointer jumped there in the same instant may reach a frame that has not seen it there.
hover_area=$(signature $((lamp_left + 4)) $((r_top + 56)) 200 40)
point "$lamp_left" $((r_top + 60))
wait_for 5 "no hover text over the clicked meter" changed $((lamp_left + 4)) $((r_top + 56)) 200 40 "$hover_area"
click "$lamp_left" $((r_top + 60))
left_out() { shoot; [ "$(last_pixel $lamp_left $lamp_y)" != "$red" ]; }
wait_for 5 "the clicked meter's lamp stayed lit" left_out
point 700 150
call get_project '{}'
shoot
[ "$(last_pixel $lamp_left $lamp_y)" != "$red" ] || fail "the clicked meter's lamp lit again"
[ "$(last_pixel $lamp_right $lamp_y)" = "$red" ] || fail "the other meter's lamp went out with the click"
exec 3>&-
close_program

# 2. Without the assistant server: idle once everything has fallen after a stop.
start_program
wait_for_program
win=$(xdotool search --name '^Quivertane$' | head -1)
id=$win
show_mixer
# The key goes to the window only once it has the focus.
timeout 5 xdotool windowfocus --sync "$win" || fail "the window did not take the focus"
xdotool key space
until_sound playing "the demo song"
xdotool key space
stopped_ms=$(date +%s%3N)
gui_ticks() { awk '{print $14 + $15}' "/proc/$app/task/$app/stat"; }
# A 0 dB peak is held 1.5 s and then falls 100 dB at 15 dB/s (8.2 s in all) before its meter
# stops asking: then a stretch of 3 s passes with no frame drawn. A frame advances the fall by
# at most 0.1 s, so where a busy machine draws fewer than 10 frames a second the fall takes
# longer on the clock (28 and 38 s at a load of 30, where it drew about 2 frames a second): a
# window that never rests fails after 120 s.
while :; do
  before=$(gui_ticks)
  sleep 3  # the stretch measured
  after=$(gui_ticks)
  [ $((after - before)) -le 1 ] && break
  [ $(($(date +%s%3N) - stopped_ms)) -lt 120000 ] ||
    fail "the window still used $((after - before)) CPU ticks in 3 s, 120 s after the stop"
done
echo "idle $(( ($(date +%s%3N) - stopped_ms) / 1000 )) s after the stop"
close_program
echo "mixer: the flute peaks at 440 Hz, the clip lamps light and reset one by one, idle after a stop"
