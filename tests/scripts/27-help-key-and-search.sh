#!/usr/bin/env bash
# The "?" key and the search field's clear button in the real program: Shift+/ opens and
# closes the help window, but only types while the search field has the keyboard focus; the
# clear button's glyph is drawn inside the field and one click on it empties the search.
source "$(dirname "$0")/lib/stage.sh" help-key
needs display

source "$ROOT/tests/scripts/lib/pixels.sh"

start_program
watch_window

# Pixels darker than half grey in a rectangle (x y w h): text and glyphs.
dark_pixels() {
  import -window "$id" "$shot"
  convert "$shot" -crop "$3x$4+$1+$2" +repage -colorspace gray -threshold 50% -negate -format "%[fx:int(mean*w*h+0.5)]" info:
}

# The help window opens at 60,60; at 300,72 its title bar covers the white transport bar.
white="255,255,255"
title="242,242,247"
# No window manager on the test display: the keyboard follows the pointer into the window.
xdotool mousemove --window "$id" 900 600
wait_pixel 300 72 "$white" "before any key"
list=$(signature 26 360 244 290)

xdotool key shift+slash
wait_pixel 300 72 "$title" "the help window after Shift+/"
xdotool key shift+slash
wait_pixel 300 72 "$white" "the help window after a second Shift+/"

# The search field, clicked, has the keyboard focus: "?" is typed, not obeyed. Nothing on the
# screen shows the focus before a key arrives, so the click is given a moment.
button="245 178 22 20"  # the clear button at the field's right end
glyph_shown() { seen="$(dark_pixels $button) dark pixels"; [ "$(dark_pixels $button)" -ge 12 ]; }
glyph_gone() { seen="$(dark_pixels $button) dark pixels"; [ "$(dark_pixels $button)" -eq 0 ]; }
click 150 187
sleep 0.3
xdotool key shift+slash
wait_for 5 "Shift+/ typed nothing into the focused search field (no clear button)" glyph_shown
[ "$(pixel 300 72)" = "$white" ] || fail "Shift+/ opened the help window while the search field had the focus"

# "pad" in place of the "?": the clear button's glyph at the field's right end. The key is
# held until the field is empty: the toolkit sees keys only as held or not at each frame.
xdotool keydown BackSpace
wait_for 5 "BackSpace did not empty the search field" glyph_gone
xdotool keyup BackSpace
xdotool type pad
wait_for 5 "the clear button's glyph is not drawn" glyph_shown
[ "$(signature 26 360 244 290)" != "$list" ] || fail "the search for pad did not filter the list"

click 255 187
emptied() { glyph_gone && [ "$(signature 26 360 244 290)" = "$list" ]; }
wait_for 5 "one click on the clear button did not empty the search" emptied

stop_program
echo "help key: Shift+/ toggles the help window except while typing; the clear button shows and clears"
