#!/usr/bin/env bash
# The transport bar in a real window: its blue play button and red record sign are drawn in
# the second row from the top; a click on the play button turns its sign into the pause sign
# and, with the test's sound server, the position readout moves on; with a metronome stream
# a click on the metronome button lights it up in blue.
source "$(dirname "$0")/lib/stage.sh" transport-bar
needs display
source "$ROOT/tests/scripts/lib/pixels.sh"

start_program
wait_for_window
id=$(window_id)

# The top rows, where the menu bar and the transport bar are.
ROW="1360x100+0+0"
shoot() {
  rm -f "$OUT/$1.png" "$OUT/$1-row.png"
  for _ in 1 2 3 4 5; do  # a read can fail while the server is busy: try again
    screenshot "$OUT/$1.png" 2>/dev/null && break
    sleep 0.2
  done
  convert "$OUT/$1.png" -crop "$ROW" +repage "$OUT/$1-row.png"
}
# The pixels of one exact colour in a row picture, as "x y" lines.
pixels() { convert "$OUT/$1-row.png" txt:- | awk -v c="$2" '$3 == c {split($1, p, /[,:]/); print p[1], p[2]}'; }
# The centre of the pixels of one colour, "x y"; nothing when there are none.
centre() { pixels "$1" "$2" | awk 'NR == 1 {x0 = x1 = $1; y0 = y1 = $2} {if ($1 < x0) x0 = $1; if ($1 > x1) x1 = $1; if ($2 < y0) y0 = $2; if ($2 > y1) y1 = $2} END {if (NR) print int((x0 + x1) / 2), int((y0 + y1) / 2)}'; }
count() { [ -e "$OUT/$1-row.png" ] && pixels "$1" "$2" | wc -l || echo 0; }
# White pixels inside the play button's box: its sign.
sign_pixels() {
  convert "$OUT/$1-row.png" -crop 30x20+$((px - 15))+$((py - 10)) +repage txt:- | grep -c '#FFFFFF' || true
}

ACCENT='#007AFF'; RED='#FF3B30'; METRONOME_REST='#EEEEF3'
# The first frames may take a moment to reach the screen.
for _ in $(seq 40); do
  shoot start 2>/dev/null || true  # a window not yet shown cannot be read
  [ "$(count start $ACCENT)" -gt 1000 ] && break
  sleep 0.25
done
[ "$(count start $ACCENT)" -gt 1000 ] || fail "no blue play button in the transport bar"
[ "$(count start $RED)" -gt 20 ] || fail "no red record sign in the transport bar"
read -r px py < <(centre start $ACCENT)
read -r mx my < <(centre start $METRONOME_REST) || fail "no metronome button"
play_sign=$(sign_pixels start)

# A user's quick click: on the button and at once away, so that no hover shade is measured.
# On a busy machine all of it may arrive while one frame is drawn; the click must still land.
click() {
  xdotool mousemove --window "$id" "$1" "$2" click 1
  xdotool mousemove --window "$id" 700 500
}
click "$px" "$py"
paused_sign() { shoot playing; [ "$(sign_pixels playing)" != "$play_sign" ]; }
wait_for 5 "the play sign did not become the pause sign" paused_sign

if have jack; then
  # The position readout, right of the Loop button.
  readout() { convert "$OUT/$1-row.png" -crop 300x40+$((mx + 110))+35 +repage "$OUT/$1-readout.png"; }
  readout playing
  readout_moved() {
    shoot later
    readout later
    convert "$OUT/playing-readout.png" "$OUT/later-readout.png" -compose difference -composite -format '%[fx:maxima]' info: \
      >"$OUT/diff.txt"
    awk '{exit !($1 > 0)}' "$OUT/diff.txt"
  }
  wait_for 5 "the position readout did not move while playing" readout_moved
  # The metronome has its stream on the same server; lit, its icon turns white.
  icon() { convert "$OUT/$1-row.png" -crop 20x16+$((mx - 10))+$((my - 8)) +repage txt:- | grep -c '#FFFFFF' || true; }
  [ "$(icon later)" -lt 5 ] || fail "the metronome's icon is white before the click"
  before=$(count later $ACCENT)
  click "$mx" "$my"
  icon_lit() { shoot metronome; seen="$(icon metronome) white pixels"; [ "$(icon metronome)" -ge 20 ]; }
  wait_for 5 "the metronome button did not light up" icon_lit
  metronome_lit() { shoot metronome; [ "$(count metronome $ACCENT)" -gt $((before + 800)) ]; }
  wait_for 5 "the lit metronome button is not blue" metronome_lit
  echo "transport bar: drawn, play turns to pause, the readout runs, the metronome lights up"
else
  echo "transport bar: drawn, play turns to pause (no sound server: the readout stays)"
fi
