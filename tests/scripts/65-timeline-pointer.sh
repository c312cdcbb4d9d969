#!/usr/bin/env bash
# The timeline in the real window with the assistant server on: a clip edge drag and a clip
# body drag by the real pointer, read back through get_project; then the
# pixels of a clip's name bar, the playhead's head and a bar line on an integral column.
source "$(dirname "$0")/lib/stage.sh" timeline-pointer
needs display
source "$ROOT/tests/scripts/lib/pixels.sh"
py="command -p python3"

start_mcp_program
wait_for_window
id=$(window_id)
shot=$OUT/ready.png
mcp_initialize timeline-stage
# A tool call is answered by a frame: once it is, the window draws and takes the pointer
# (the first frames can take seconds on a busy machine).
mcp_call get_project '{}'
wait_for 10 "the window drew no frame after the reply" menu_bar_drawn

# The view at 1360 x 920: lanes from x 550 and y 142 (the timeline frame test checks both),
# 36 points per beat, rows of 112 points.
lanes_left=550
lanes_top=142
bx() { $py -c "print(round($lanes_left + $1 * 36))"; }
row_y() { echo $((lanes_top + $1 * 112 + 40)); }

move() { xdotool mousemove --window "$id" "$1" "$2"; sleep 0.08; }
# Track 2's clip cut back by its right edge, from beat 16 to beat 12.
move $(($(bx 16) - 3)) "$(row_y 2)"
xdotool mousedown 1
for b in 15.5 14.5 13.5 12.5 12; do move "$(bx $b)" "$(row_y 2)"; done
xdotool mouseup 1
sleep 0.3
# Track 1's clip dragged by its body from beat 8 to beat 12.
move "$(bx 8)" "$(row_y 1)"
xdotool mousedown 1
for b in 8.5 9.5 10.5 11.5 12; do move "$(bx $b)" "$(row_y 1)"; done
xdotool mouseup 1
move 700 60  # off the lanes: no hover highlight in the screenshot
sleep 0.4

mcp_call get_project '{}'
$py - "$reply" <<'PY' || fail "get_project does not show the pointer's edits: $reply"
import json, sys
msg = json.loads(sys.argv[1])
project = json.loads(msg["result"]["content"][0]["text"])
tracks = project["tracks"]
drums = tracks[2]["clips"]
assert len(drums) == 1 and drums[0]["length"] == 12 and drums[0]["type"] == "midi (48 notes)", drums
assert tracks[1]["clips"][0]["start"] == 4, tracks[1]["clips"][0]
PY

shot="$BUILD/timeline-screenshot.png"
screenshot
expect_pixel() { expect_pixel_in "$shot" "$@"; }
expect_pixel $((lanes_left + 300)) $((lanes_top + 12)) "0,122,255" "first clip's name bar"
expect_pixel $((lanes_left + 5)) $((lanes_top - 22)) "255,59,48" "playhead's head"
# Bar 2's line at beat 4 in track 1, between its clip body and its automation strip, where
# no clip is drawn.
x4=$(bx 4)
expect_pixel "$x4" $((lanes_top + 112 + 70)) "214,214,220" "bar line"
expect_pixel $((x4 + 1)) $((lanes_top + 112 + 70)) "245,250,255" "current track's tinted row beside the bar line"
echo "timeline: edge and body drags by pointer read back; name bar, playhead and bar line pixels ($shot)"
