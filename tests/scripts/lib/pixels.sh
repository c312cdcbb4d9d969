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
