# Screenshot pixels of the program's window, for the stage scripts that read the drawn window.
# Source it after lib/stage.sh; the stage sets `id` (the window) and `shot` (a file path).

# screenshot [FILE]: the window into FILE (default $shot).
screenshot() { import -window "$id" "${1:-$shot}"; }
# pixel_in FILE X Y: "r,g,b" of one pixel of a screenshot, 8 bits a channel.
pixel_in() {
  convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- |
    sed -nE 's/^0,0: *\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/p'
}
# pixel X Y: "r,g,b" of a fresh screenshot of the window (kept in $shot).
pixel() {
  screenshot
  pixel_in "$shot" "$1" "$2"
}
# wait_pixel X Y COLOUR WHAT: waits up to 3 s for a pixel to become (or, with "!", to stop
# being) a colour.
wait_pixel() {
  local x=$1 y=$2 want=$3 what=$4 got="" i
  for i in $(seq 30); do
    got=$(pixel "$x" "$y")
    if [[ $want == !* ]]; then [ "$got" != "${want#!}" ] && return 0; else [ "$got" = "$want" ] && return 0; fi
    sleep 0.1
  done
  fail "$what: pixel $x,$y is $got, expected $want"
}
# status_text: the status line's text, read off a fresh screenshot by tesseract: the line's row
# (grey on the panel fill, 27 px above the window's bottom edge) in grey levels, four times as
# large, as one line of text. Tesseract on one thread: its threads only wait for each other on
# a busy machine.
status_text() {
  command -v tesseract >/dev/null || fail "no tesseract (scripts/install-deps.sh installs it)"
  import -window "$id" "$shot"
  local height
  height=$(identify -format %h "$shot")
  convert "$shot" -crop "1100x22+8+$((height - 27))" +repage -colorspace Gray -resize 400% -level 50%,95% \
    "$shot.status.png"
  OMP_THREAD_LIMIT=1 tesseract "$shot.status.png" - --psm 7 2>/dev/null | head -n1
}
# expect_pixel_in FILE X Y COLOUR WHAT: fails unless that pixel of the screenshot is COLOUR.
expect_pixel_in() {
  local got
  got=$(pixel_in "$1" "$2" "$3")
  [ "$got" = "$4" ] || fail "pixel $2,$3 of the $5 is $got, expected $4 ($1)"
}
# menu_bar_drawn: whether the window shows its white menu bar: a frame has reached the screen.
menu_bar_drawn() { screenshot 2>/dev/null && [ "$(pixel_in "$shot" 680 10)" = "255,255,255" ]; }
