#!/usr/bin/env bash
# The mouse wheel over the mixer page in the real window: with eight tracks the strips row is
# wider than its column, and at 1360 x 920 the effects row's Reverb and Delay lie beyond the
# right edge. A wheel notch over either row scrolls that row sideways: its pixels change and
# its scroll bar's thumb moves right, and a notch the other way brings it back. Screenshots
# with imagemagick, the pointer and the wheel with xdotool.
source "$(dirname "$0")/lib/stage.sh" mixer-wheel
needs display
source "$ROOT/tests/scripts/lib/pixels.sh"

start_mcp_program
wait_for_window
win=$(window_id)
id=$win
call() { mcp_call "$@"; }
mcp_initialize wheel-stage
for instrument in Flute Marimba "Strings Pad" "Drawbar Organ" "Brass Section"; do
  call add_track "{\"instrument\":\"$instrument\"}"
done
sleep 0.3

point() { xdotool mousemove --window "$win" "$1" "$2"; sleep 0.3; }
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep 0.5; }
shoot() { screenshot "$OUT/$1.png"; }
# The left end of a scroll bar's thumb (its grey, 189,189,190) in the band of shot $1 from x $2,
# $3 wide: the row's scroll position as drawn. With the instruments shown (300 px) the strips
# lie from x 314, the effects row from about x 1000.
thumb_left() {
  convert "$OUT/$1.png" -crop "$3x80+$2+660" +repage -depth 8 txt:- |
    awk -v ox="$2" -F'[,:() ]+' 'NR > 1 && $3 == 189 && $4 == 189 && $5 == 190 { x = $1 + ox; if (min == "" || x < min) min = x }
      END { print min }'
}
# How many pixels differ between shots $1 and $2 in the area x $3, $4 wide, y 500 to 720.
changed() {
  convert "$OUT/$1.png" -crop "$4x220+$3+500" +repage "$OUT/a.png"
  convert "$OUT/$2.png" -crop "$4x220+$3+500" +repage "$OUT/b.png"
  compare -metric AE "$OUT/a.png" "$OUT/b.png" null: 2>&1 || true
}
wheel() {  # wheel X Y BUTTON: one notch (4 up, 5 down) with the pointer there, then away
  point "$1" "$2"
  xdotool click "$3"
  sleep 0.4
  point 700 150
}

# The Track menu's "Show Mixer & Effects".
click 120 14
click 170 96
point 700 150
shoot before
strips_before=$(thumb_left before 300 340)
effects_before=$(thumb_left before 990 370)
[ -n "$strips_before" ] || fail "no scroll bar under eight strips"
[ -n "$effects_before" ] || fail "no scroll bar under the effects row"

wheel 450 600 5
shoot strips
strips_after=$(thumb_left strips 300 340)
echo "strips: thumb from x $strips_before to ${strips_after:-none}, $(changed before strips 300 340) pixels changed"
[ -n "$strips_after" ] && [ "$strips_after" -gt "$strips_before" ] || fail "the wheel did not scroll the strips"
[ "$(changed before strips 300 340)" -gt 500 ] || fail "the strips look the same after the wheel"
[ "$(thumb_left strips 990 370)" = "$effects_before" ] || fail "the wheel over the strips moved the effects row"

wheel 1100 600 5
shoot effects
effects_after=$(thumb_left effects 990 370)
echo "effects: thumb from x $effects_before to ${effects_after:-none}, $(changed strips effects 990 370) pixels changed"
[ -n "$effects_after" ] && [ "$effects_after" -gt "$effects_before" ] || fail "the wheel did not scroll the effects row"
[ "$(changed strips effects 990 370)" -gt 500 ] || fail "the effects row looks the same after the wheel"

# Back: a notch up over each row.
wheel 450 600 4
wheel 1100 600 4
shoot back
[ "$(thumb_left back 300 340)" = "$strips_before" ] || fail "a notch up did not bring the strips back"
[ "$(thumb_left back 990 370)" = "$effects_before" ] || fail "a notch up did not bring the effects row back"
exec 3>&-
close_program
echo "mixer wheel: the strips and the effects row scroll with the wheel and back"
