#!/usr/bin/env bash
# The "?" key and the search field's clear button in the real program: Shift+/ opens and
# closes the help window, but only types while the search field has the keyboard focus; the
# clear button's glyph is drawn inside the field and one click on it empties the search.
set -euo pipefail
BUILD=${QUIVERTANE_BUILD:?}
TMP=${QUIVERTANE_TMP:?}
: "${DISPLAY:?the help key test needs a display}"
bin="$BUILD/quivertane"

out="$TMP/help-key"
mkdir -p "$out"
fail() { echo "help key: $*" >&2; cat "$out/program.err" >&2 || true; exit 1; }
app_pid=""
trap '[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; true' EXIT

(cd "$out" && exec "$bin" >"$out/program.out" 2>"$out/program.err") &
app_pid=$!
timeout 30 sh -c 'until xwininfo -name Quivertane 2>/dev/null | grep -q IsViewable; do sleep 0.05; done' ||
  fail "no window appeared"
id=$(xwininfo -name Quivertane | awk '/Window id/{print $4}')
shot="$out/shot.png"

pixel() {
  import -window "$id" "$shot"
  convert "$shot" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:
}
# Waits up to 3 s for a pixel to become a colour.
wait_pixel() {
  local x=$1 y=$2 want=$3 what=$4 got="" i
  for i in $(seq 30); do
    got=$(pixel "$x" "$y")
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  fail "$what: pixel $x,$y is $got, expected $want"
}
# Pixels darker than half grey in a rectangle (x y w h): text and glyphs.
dark_pixels() {
  import -window "$id" "$shot"
  convert "$shot" -crop "$3x$4+$1+$2" +repage -colorspace gray -threshold 50% -negate -format "%[fx:int(mean*w*h+0.5)]" info:
}
# A signature of a rectangle (x y w h) of the window.
region() {
  import -window "$id" "$shot"
  convert "$shot" -crop "$3x$4+$1+$2" +repage -format %# info:
}
click() { xdotool mousemove --window "$id" "$1" "$2" click 1; }

# The help window opens at 60,60; at 300,72 its title bar covers the white transport bar.
white="255,255,255"
title="242,242,247"
# No window manager on the test display: the keyboard follows the pointer into the window.
xdotool mousemove --window "$id" 900 600
wait_pixel 300 72 "$white" "before any key"
list=$(region 26 360 244 290)

xdotool key shift+slash
wait_pixel 300 72 "$title" "the help window after Shift+/"
xdotool key shift+slash
wait_pixel 300 72 "$white" "the help window after a second Shift+/"

# The search field, clicked, has the keyboard focus: "?" is typed, not obeyed.
click 150 187
sleep 0.3
xdotool key shift+slash
sleep 0.7
[ "$(pixel 300 72)" = "$white" ] || fail "Shift+/ opened the help window while the search field had the focus"

# "pad" in place of the "?": the clear button's glyph at the field's right end. The key is
# held a moment: the toolkit sees keys only as held or not at each frame.
xdotool keydown BackSpace
sleep 0.2
xdotool keyup BackSpace
xdotool type pad
button="245 178 22 20"
for i in $(seq 30); do
  [ "$(dark_pixels $button)" -ge 12 ] && break
  [ "$i" = 30 ] && fail "the clear button's glyph is not drawn ($(dark_pixels $button) dark pixels)"
  sleep 0.1
done
[ "$(region 26 360 244 290)" != "$list" ] || fail "the search for pad did not filter the list"

click 255 187
for i in $(seq 30); do
  [ "$(dark_pixels $button)" -eq 0 ] && [ "$(region 26 360 244 290)" = "$list" ] && break
  [ "$i" = 30 ] && fail "one click on the clear button did not empty the search"
  sleep 0.1
done

kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""
echo "help key: Shift+/ toggles the help window except while typing; the clear button shows and clears"
