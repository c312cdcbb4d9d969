#!/usr/bin/env bash
# The real program in a real window on the test display: its title, size, minimum size and
# icon, a screenshot with the theme's colours where the panels are, no frames while idle,
# closing the window ends it with status 0, and without any sound server it starts all the
# same. Without a display it says why and exits 1.
source "$(dirname "$0")/lib/stage.sh" window
needs display
source "$ROOT/tests/scripts/lib/pixels.sh"

# Starts the program with extra environment and waits for its window.
start() {
  start_program "$@"
  wait_for_window
}

# CPU ticks the GUI thread (the main thread) has used so far.
gui_ticks() { awk '{print $14 + $15}' "/proc/$app/task/$app/stat"; }

expect_pixel() { expect_pixel_in "$shot" "$@"; }

# 1. With the test's sound server (when there is one).
start
info=$(xwininfo -name Quivertane)
grep -q 'Width: 1360' <<<"$info" || fail "window width is not 1360: $info"
grep -q 'Height: 920' <<<"$info" || fail "window height is not 920: $info"
hints=$(xprop -name Quivertane)
grep -q 'WM_NAME(STRING) = "Quivertane"' <<<"$hints" || fail "title is not Quivertane"
grep -q 'program specified minimum size: 1000 by 720' <<<"$hints" || fail "no 1000 x 720 minimum size"
grep -q 'WM_CLASS(STRING) = "Quivertane", "Quivertane"' <<<"$hints" || fail "application name not given"
[ "$(xwin icon Quivertane)" = "256 256" ] || fail "the window has no 256 x 256 icon"

# Idle: once the first frames have settled, the GUI thread uses no CPU at all. The first frames
# (font upload, shader compile in the software renderer) can take seconds on a slow machine, so
# the program gets a few two-second windows to show it.
idle_ok=""
for _ in 1 2 3 4 5; do
  before=$(gui_ticks)
  sleep 2
  after=$(gui_ticks)
  if [ $((after - before)) -le 1 ]; then idle_ok=1; break; fi
done
[ -n "$idle_ok" ] || fail "the idle window used $((after - before)) CPU ticks in 2 s"

shot="$BUILD/window-screenshot.png"
id=$(awk '/Window id/{print $4}' <<<"$info")
screenshot
expect_pixel 680 10 "255,255,255" "menu bar"
expect_pixel 680 30 "255,255,255" "transport bar"
expect_pixel 7 300 "242,242,247" "instrument browser's margin"
expect_pixel 20 300 "255,255,255" "instrument browser's card"
expect_pixel 800 89 "242,242,247" "timeline panel's margin"
expect_pixel 800 575 "255,255,255" "piano roll's row of F4"
expect_pixel 7 800 "242,242,247" "keyboard panel"
expect_pixel 695 860 "255,255,255" "keyboard's white key"
expect_pixel 703 790 "28,28,30" "keyboard's black key"
expect_pixel 680 910 "242,242,247" "status line"
expect_pixel 1306 739 "255,255,255" "keyboard hide button"
# The status line's text is drawn in the grey text colour somewhere on its row.
grey=$(convert "$shot" -crop 600x14+18+899 +repage -format %c histogram:info:- | grep -c '#' || true)
[ "$grey" -gt 1 ] || fail "the status line shows no text"
close_program
# The program persists nothing: no settings file of the toolkit, in its folder or at home.
leftovers=$(find "$OUT" "$HOME" -maxdepth 1 -name '*.ini' 2>/dev/null)
[ -z "$leftovers" ] || fail "files left behind: $leftovers"
echo "window: title, size, minimum, icon, idle, colours, close and no settings file checked ($shot)"

# 2. Without any sound server: no JACK, no PulseAudio (ALSA has no devices here).
start JACK_DEFAULT_SERVER=quivertane-none PULSE_SERVER=unix:/nonexistent/pulse
# Start-up is over once a frame is drawn: the white menu bar.
id=$(window_id)
wait_for 15 "no frame drawn without a sound server" menu_bar_drawn
close_program
echo "window: starts and closes without a sound server"

# 3. Without a display: the runner's error on standard error, exit status 1.
rc=0
env -u DISPLAY "$PROGRAM" >/dev/null 2>"$OUT/nodisplay.err" || rc=$?
[ "$rc" -eq 1 ] || fail "exit status $rc without a display, expected 1"
grep -q '^Error: ' "$OUT/nodisplay.err" || fail "no 'Error: ' line without a display"
echo "window: without a display: $(head -1 "$OUT/nodisplay.err")"
