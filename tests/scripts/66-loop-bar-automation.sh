#!/usr/bin/env bash
# The loop bar and a volume automation strip in the real window, by the real pointer: the
# loop's brace before and after a click on it (grey and off, then orange and on), the loop's
# shading over the lanes, and a point added on an automation strip by a click (its white disc
# and the shaded area under the level), then taken away by a right-click. Pixels are sampled
# away from outlines and glyphs. Screenshots with imagemagick, the pointer with xdotool.
source "$(dirname "$0")/lib/stage.sh" loop-automation
needs display
source "$ROOT/tests/scripts/lib/pixels.sh"

start_mcp_program
wait_for_window
win=$(window_id)
id=$win
shot=$OUT/ready.png
# A reply to a tool call is drawn by a frame: from then on the window takes the pointer.
mcp_initialize loop-stage
mcp_call get_project '{}'

# The view at 1360 x 920 (the timeline frame test checks these): the timeline's top at y 96,
# lanes from x 550 and y 142, 36 points per beat, rows of 112 points, the strip's values
# from y 83 (1) to 103 (0) below a row's top. The loop starts at beats 0 to 8, off.
lanes_left=550
lanes_top=142
bx() { echo $((lanes_left + $1 * 36)); }
brace_y=104            # the brace's middle, from y 99 to 109
brace_x=750            # inside the brace, right of its label, off its edges
row1=$((lanes_top + 112))
shade_y=$((row1 + 70)) # track 1 between its clip and its strip
point_x=$(bx 10)
point_y=$((row1 + 93)) # the value 0.5 on track 1's strip
under_x=$(($(bx 12) + 18)) # right of the point, between two beat lines
under_y=$((row1 + 98)) # under the level, off the dashed guides

move() { xdotool mousemove --window "$win" "$1" "$2"; sleep 0.15; }
away() { move 700 60; sleep 0.4; }
shoot() { screenshot "$OUT/$1.png"; }
shot_pixel() { pixel_in "$OUT/$1.png" "$2" "$3" | tr , ' '; }  # shot_pixel SHOT X Y: "r g b"
# near SHOT X Y R G B WHAT: the pixel within 3 of (R, G, B) in each channel, the blend of a
# colour with an opacity that the driver may round either way.
near() {
  local got
  got=$(shot_pixel "$1" "$2" "$3")
  awk -v g="$got" -v r="$4" -v gg="$5" -v b="$6" 'BEGIN { split(g, c, " ");
    d1 = c[1] - r; d2 = c[2] - gg; d3 = c[3] - b;
    exit (d1 * d1 <= 9 && d2 * d2 <= 9 && d3 * d3 <= 9) ? 0 : 1 }' ||
    fail "pixel $2,$3 of the $7 is $got, expected about $4 $5 $6 ($OUT/$1.png)"
}
# red_over_green SHOT X Y: red minus green, which the automation colour raises (20 and more under a level).
red_over_green() { shot_pixel "$1" "$2" "$3" | awk '{ print $1 - $2 }'; }

# The reply's frame on the screen: the white menu bar.
wait_for 10 "the window drew no frame after the reply" menu_bar_drawn

# 1. The loop off: a grey brace over the strip (248,248,251), no shading on the lanes.
away
shoot before
near before "$brace_x" "$brace_y" 232 232 236 "grey brace of the loop that is off"
near before "$brace_x" "$shade_y" 250 250 252 "lane outside a loop that is off"

# 2. A click inside the brace turns the loop on: orange brace, orange shading over the lanes.
move "$brace_x" "$brace_y"
xdotool click 1
away
shoot after
near after "$brace_x" "$brace_y" 251 217 166 "orange brace of the loop that is on"
near after "$brace_x" "$shade_y" 250 244 237 "lane shaded by the loop"
near after $(($(bx 8) + 20)) "$shade_y" 250 250 252 "lane right of the loop"

# 3. A click on track 1's strip adds a point at beat 10, value 0.5: a white disc, and the
# area under the level shaded in the automation colour.
[ "$(red_over_green after "$under_x" "$under_y")" -lt 10 ] || fail "the strip is shaded before it has a point"
move "$point_x" "$point_y"
xdotool click 1
away
shoot point
near point "$point_x" "$point_y" 255 255 255 "new automation point's disc"
[ "$(red_over_green point "$under_x" "$under_y")" -ge 20 ] ||
  fail "no shading under the level right of the point: $(shot_pixel point "$under_x" "$under_y") ($OUT/point.png)"

# 4. A right-click on the point takes it away again.
move "$point_x" "$point_y"
xdotool click 3
away
shoot removed
[ "$(shot_pixel removed "$point_x" "$point_y")" != "255 255 255" ] || fail "the point is still drawn after a right-click"
[ "$(red_over_green removed "$under_x" "$under_y")" -lt 10 ] || fail "the strip is still shaded after the point went"
echo "loop bar and automation: brace off and on, the loop's shading, a point added and removed ($OUT)"
