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
# expect_pixel_in FILE X Y COLOUR WHAT: fails unless that pixel of the screenshot is COLOUR.
expect_pixel_in() {
  local got
  got=$(pixel_in "$1" "$2" "$3")
  [ "$got" = "$4" ] || fail "pixel $2,$3 of the $5 is $got, expected $4 ($1)"
}
# menu_bar_drawn: whether the window shows its white menu bar: a frame has reached the screen.
menu_bar_drawn() { screenshot 2>/dev/null && [ "$(pixel_in "$shot" 680 10)" = "255,255,255" ]; }
