# Screenshot pixels of the program's window, for the stage scripts that read the drawn window.
# Source it after lib/stage.sh; the stage sets `id` (the window) and `shot` (a file path).

# pixel X Y: "r,g,b" of a fresh screenshot of the window.
pixel() {
  import -window "$id" "$shot"
  convert "$shot" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:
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
