#!/usr/bin/env bash
# The menu bar in the real program, driven with the pointer: a menu opens below its title,
# a check entry toggles its panel and leaves the menu open, a command entry runs and closes it;
# Esc closes an open menu and does nothing else.
source "$(dirname "$0")/lib/stage.sh" menus
needs display

source "$ROOT/tests/scripts/lib/pixels.sh"

start_program
watch_window

# wait_region_change X Y W H BEFORE WHAT: waits up to 3 s for the rectangle's signature to
# differ from BEFORE.
wait_region_change() {
  local before=$5 i
  for i in $(seq 30); do
    [ "$(signature "$1" "$2" "$3" "$4")" != "$before" ] && return 0
    sleep 0.1
  done
  fail "$6 did not change"
}

white="255,255,255"
# An open menu's title is highlighted in the bar; 156,7 lies inside "View"'s highlight, off its text.
wait_pixel 156 7 "$white" "the View title before its menu opens"
wait_pixel 1306 739 "$white" "the keyboard's hide button"

# Esc with the menu open closes it and leaves the pen on; the next Esc turns the pen off. The
# pen button's fill at 538,470 is the accent while the pen is on. No window manager on the
# test display: the keyboard follows the pointer into the window.
accent="0,122,255"
xdotool mousemove --window "$id" 900 300
xdotool key p
wait_pixel 538 470 "$accent" "the pen button after P"
click 175 14
wait_pixel 156 7 "!$white" "the View title once its menu is open"
xdotool mousemove --window "$id" 900 300  # off the title, whose hover would tint it
xdotool key Escape
wait_pixel 156 7 "$white" "the View title after Esc"
[ "$(pixel 538 470)" = "$accent" ] || fail "Esc that closed the menu turned the pen off too"
xdotool key Escape
wait_pixel 538 470 "!$accent" "the pen button after the second Esc"

click 175 14
wait_pixel 156 7 "!$white" "the View title once its menu is open"
# "Instruments        Ctrl+B": its box clears, the browser becomes its strip (whose show
# button appears at 9,98) and the menu stays open.
box=$(signature 160 36 26 26)
strip=$(signature 9 98 30 22)
click 170 51
wait_region_change 160 36 26 26 "$box" "the check box of the entry"
wait_region_change 9 98 30 22 "$strip" "the browser strip's corner"
wait_pixel 156 7 "!$white" "the View title after a check entry"
# "Focus on the timeline        Ctrl+Shift+F": the other panels hide too and the menu closes.
click 200 153
wait_pixel 156 7 "$white" "the View title after a command entry"
wait_pixel 1306 739 "!$white" "the keyboard's hide button after focusing on the timeline"

stop_program
echo "menus: View opens, its check entry keeps it open, its command entry runs and closes it, Esc only closes it"
