#!/usr/bin/env bash
# The menu bar in the real program, driven with the pointer: a menu opens below its title,
# a check entry toggles its panel and leaves the menu open, a command entry runs and closes it.
set -euo pipefail
BUILD=${QUIVERTANE_BUILD:?}
TMP=${QUIVERTANE_TMP:?}
: "${DISPLAY:?the menu test needs a display}"
bin="$BUILD/quivertane"

fail() { echo "menu test: $*" >&2; exit 1; }
app_pid=""
trap '[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; true' EXIT

run_dir="$TMP/menu-run"
mkdir -p "$run_dir"
(cd "$run_dir" && exec "$bin" >"$TMP/menu.out" 2>"$TMP/menu.err") &
app_pid=$!
timeout 15 sh -c 'until xwininfo -name Quivertane >/dev/null 2>&1; do sleep 0.05; done' ||
  { cat "$TMP/menu.err" >&2; fail "no window appeared"; }
id=$(xwininfo -name Quivertane | awk '/Window id/{print $4}')
shot="$TMP/menu-shot.png"

pixel() {
  import -window "$id" "$shot"
  convert "$shot" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:
}
# Waits up to 3 s for a pixel to become (or, with "!", to stop being) a colour.
wait_pixel() {
  local x=$1 y=$2 want=$3 what=$4 got="" i
  for i in $(seq 30); do
    got=$(pixel "$x" "$y")
    if [[ $want == !* ]]; then [ "$got" != "${want#!}" ] && return 0; else [ "$got" = "$want" ] && return 0; fi
    sleep 0.1
  done
  fail "$what: pixel $x,$y is $got, expected $want"
}
click() { xdotool mousemove --window "$id" "$1" "$2" click 1; }

white="255,255,255"
grey="242,242,247"
wait_pixel 420 100 "$grey" "the timeline before any menu opens"
wait_pixel 1306 739 "$white" "the keyboard's hide button"

# "View" opens its menu, which covers the timeline's corner in white.
click 175 14
wait_pixel 420 100 "$white" "the open View menu"
# "Instruments        Ctrl+B": the browser becomes its strip, the menu stays open.
edge=$(pixel 299 400)
click 170 51
wait_pixel 299 400 "!$edge" "the browser's edge line after its check entry"
wait_pixel 420 100 "$white" "the View menu after a check entry"
# "Focus on the timeline        Ctrl+Shift+F": every panel hides and the menu closes.
click 200 153
wait_pixel 420 100 "$grey" "the timeline after a command entry closed the menu"
wait_pixel 1306 739 "!$white" "the keyboard's hide button after focusing on the timeline"

kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""
echo "menus: View opens, its check entry keeps it open, its command entry runs and closes it"
