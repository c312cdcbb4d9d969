#!/usr/bin/env bash
# The favourites file as something other than a small regular file: a pipe, a folder, a link
# to /dev/zero and a 100 MB file of names. Each start must draw the window with no star in the
# instrument list and answer the assistant's get_project within a second of the usual start-up,
# that with a regular file starring "Grand Piano" (whose star is drawn). A pipe used to hang
# start-up for good, the link to read until memory ran out, and the large file to be read whole.
source "$(dirname "$0")/lib/stage.sh" favourites-file
needs display
source "$ROOT/tests/scripts/lib/pixels.sh"

export HOME=$OUT/home  # the program's home for this stage only
mkdir -p "$HOME"
fav=$HOME/.quivertane_favorites
shot=$OUT/shot.png
SLACK_MS=1000

# Accent-blue pixels in the list's star column (Grand Piano's row and the rows below it): a
# drawn star has about 36, no star 0.
star_pixels() {
  import -window "$id" "$shot"
  convert "$shot" -crop 40x300+195+370 +repage -fill black +opaque "rgb(0,122,255)" \
    -fill white -opaque "rgb(0,122,255)" -format "%[fx:int(mean*w*h+0.5)]" info:
}
# The browser is drawn once its "All" chip is.
browser_drawn() { seen="the All chip $(pixel 154 242)"; [ "$(pixel 154 242)" = "0,122,255" ]; }

# start_up: starts the program, waits for its reply to get_project and its browser, and sets
# ms (launch to reply) and stars (the star column's accent pixels).
start_up() {
  rm -f "$OUT/mcp.in"
  local t0
  t0=$(date +%s%3N)
  start_mcp_program
  printf '%s\n' '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"favourites-stage","version":"1"}}}' \
    '{"jsonrpc":"2.0","method":"notifications/initialized"}' >&3
  mcp_call get_project '{}'
  ms=$(($(date +%s%3N) - t0))
  wait_for_window
  id=$(window_id)
  wait_for 5 "the instrument browser was not drawn" browser_drawn
  stars=$(star_pixels)
}
# finish: closes the window (exit status 0) and the request pipe.
finish() {
  close_program
  exec 3>&-
}

# The usual start-up before each kind (it also shows that a star would be seen), then two
# starts of that kind. On a machine shared with other builds one start's wall time varies by
# about a second, so a kind is judged by the faster of its two starts against the slowest usual
# one: a file that delays start-up delays both, and a pipe that blocks it fails the reply's wait.
usual_ms=() report=""
declare -A fastest
for kind in pipe folder devzero large; do
  rm -rf "$fav"
  printf 'Grand Piano' >"$fav"
  start_up
  finish
  [ "$stars" -ge 20 ] || fail "a regular favourites file's star is not drawn ($stars accent pixels)"
  usual_ms+=("$ms")

  rm -rf "$fav"
  case $kind in
    pipe) mkfifo "$fav" ;;
    folder) mkdir "$fav" ;;
    devzero) ln -s /dev/zero "$fav" ;;
    large) { yes "Grand Piano" || true; } | head -c 100000000 >"$fav" ;;
  esac
  times=()
  for _ in 1 2; do
    start_up
    finish
    [ "$stars" -eq 0 ] || fail "$kind as the favourites file: a star is drawn ($stars accent pixels)"
    times+=("$ms")
  done
  fastest[$kind]=$(printf '%s\n' "${times[@]}" | sort -n | head -1)
  report+="${report:+, }$kind ${times[0]} and ${times[1]} ms"
done
rm -rf "$fav"
slowest=$(printf '%s\n' "${usual_ms[@]}" | sort -n | tail -1)
for kind in "${!fastest[@]}"; do
  [ "${fastest[$kind]}" -le $((slowest + SLACK_MS)) ] ||
    fail "$kind as the favourites file: start-up took ${fastest[$kind]} ms at best, the usual one at most $slowest ms"
done
echo "favourites file: no favourites, start-up to get_project's reply: usual ${usual_ms[*]} ms; $report ($(uptime | sed 's/.*load/load/'))"
