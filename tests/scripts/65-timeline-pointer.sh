#!/usr/bin/env bash
# The timeline in the real window with the assistant server on: a clip edge drag and a clip
# body drag by the real pointer, read back through get_project; then the
# pixels of a clip's name bar, the playhead's head and a bar line on an integral column.
# Without a display it says why and exits 1.
set -euo pipefail
BUILD=${QUIVERTANE_BUILD:?}
TMP=${QUIVERTANE_TMP:?}
: "${DISPLAY:?the timeline test needs a display}"
bin="$BUILD/quivertane"
py="command -p python3"

fail() { echo "timeline test: $*" >&2; exit 1; }
app_pid=""
trap '[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; exec 3>&- 2>/dev/null; true' EXIT

run_dir="$TMP/timeline-run"
mkdir -p "$run_dir"
fifo="$TMP/timeline.in"
out="$TMP/timeline.out"
rm -f "$fifo"
mkfifo "$fifo"
(cd "$run_dir" && exec "$bin" --mcp <"$fifo" >"$out" 2>"$TMP/timeline.err") &
app_pid=$!
exec 3>"$fifo"  # held open: the server reads until the test ends
timeout 15 sh -c 'until xwininfo -name Quivertane 2>/dev/null | grep -q IsViewable; do sleep 0.05; done' ||
  { cat "$TMP/timeline.err" >&2; fail "no window appeared"; }
id=$(xwininfo -name Quivertane | awk '/Window id/{print $4}')

# Sends one request and waits for the reply line with its id.
request() {
  local rid=$1 body=$2
  echo "{\"jsonrpc\":\"2.0\",\"id\":$rid,$body}" >&3
  timeout 15 sh -c "until grep -q '\"id\":$rid[,}]' '$out'; do sleep 0.05; done" ||
    { cat "$TMP/timeline.err" >&2; fail "no reply to request $rid"; }
  grep "\"id\":$rid[,}]" "$out" | tail -n 1
}
request 1 '"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"stage","version":"1"}}' >/dev/null
echo '{"jsonrpc":"2.0","method":"notifications/initialized"}' >&3
# A tool call is answered by a frame: once it is, the window draws and takes the pointer
# (the first frames can take seconds on a busy machine).
request 2 '"method":"tools/call","params":{"name":"get_project","arguments":{}}' >/dev/null
# That frame on the screen: the white menu bar.
ready="$TMP/timeline-ready.png"
timeout 10 sh -c "until import -window '$id' '$ready' 2>/dev/null &&
  [ \"\$(convert '$ready' -format '%[fx:int(255*p{680,10}.r)],%[fx:int(255*p{680,10}.g)],%[fx:int(255*p{680,10}.b)]' info:)\" = 255,255,255 ]; do
  sleep 0.1; done" || fail "the window drew no frame after the reply"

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

reply=$(request 3 '"method":"tools/call","params":{"name":"get_project","arguments":{}}')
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
import -window "$id" "$shot"
pixel() {
  convert "$shot" -format "%[fx:int(255*p{$1,$2}.r+0.5)],%[fx:int(255*p{$1,$2}.g+0.5)],%[fx:int(255*p{$1,$2}.b+0.5)]" info:
}
expect_pixel() {
  local got
  got=$(pixel "$1" "$2")
  [ "$got" = "$3" ] || fail "pixel $1,$2 of the $4 is $got, expected $3"
}
expect_pixel $((lanes_left + 300)) $((lanes_top + 12)) "0,122,255" "first clip's name bar"
expect_pixel $((lanes_left + 5)) $((lanes_top - 22)) "255,59,48" "playhead's head"
# Bar 2's line at beat 4 in track 1, between its clip body and its automation strip, where
# no clip is drawn.
x4=$(bx 4)
expect_pixel "$x4" $((lanes_top + 112 + 70)) "214,214,220" "bar line"
expect_pixel $((x4 + 1)) $((lanes_top + 112 + 70)) "245,250,255" "current track's tinted row beside the bar line"
echo "timeline: edge and body drags by pointer read back; name bar, playhead and bar line pixels ($shot)"
