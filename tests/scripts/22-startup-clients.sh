#!/usr/bin/env bash
# Start-up on the test's JACK server, with a MIDI source to connect: the program opens at most
# four JACK clients in all (counted by a preloaded library that logs every jack_client_open:
# the engine's, the metronome's, the MIDI input's, and one more at most), and the engine's
# ports appear soon after the window (the time the library saw them registered). The time is
# printed; the deadline it must meet is generous, so that a busy machine does not fail the stage.
source "$(dirname "$0")/lib/stage.sh" startup-clients
needs display jack
PRELOAD=$BUILD/tests/jack_open_log.so
[ -e "$PRELOAD" ] || fail "no $PRELOAD (the tests' build makes it)"
opens=$OUT/jack-clients.txt
stage_logs=("$opens" "$OUT/seq.log")
MOST_CLIENTS=4
PORTS_DEADLINE_MS=5000

jack_midiseq qt-keys 48000 0 60 24000 >"$OUT/seq.log" 2>&1 &
stage_pids+=($!)
timeout 10 sh -c 'until jack_lsp 2>/dev/null | grep -qx "qt-keys:out"; do sleep 0.05; done' ||
  fail "the MIDI source did not appear"

: >"$opens"
start_mcp_program QUIVERTANE_JACK_OPENS="$opens" LD_PRELOAD="$PRELOAD"
start_ms=$(date +%s%3N)

# The window: the first time in ms at which it is seen mapped (polled every 10 ms).
until xwininfo -name Quivertane 2>/dev/null | grep -q IsViewable; do
  kill -0 "$app" 2>/dev/null || fail "the program ended during start-up"
  [ $(($(date +%s%3N) - start_ms)) -lt 15000 ] || fail "no window within 15 s"
  sleep 0.01
done
window_ms=$(date +%s%3N)
# The engine's ports: the time the server registered them, from the program's log.
engine_port() { awk '$1 == "port" && $3 == "ok" && $4 == "Quivertane:outport" && $5 == "1" {print $2; exit}' "$opens"; }
until [ -n "$(engine_port)" ]; do
  kill -0 "$app" 2>/dev/null || fail "the program ended during start-up"
  [ $(($(date +%s%3N) - window_ms)) -lt "$PORTS_DEADLINE_MS" ] ||
    fail "the engine's ports did not appear within ${PORTS_DEADLINE_MS} ms of the window: $(jack_lsp 2>&1 | tr '\n' ' ')"
  sleep 0.01
done
jack_lsp 2>/dev/null | grep -qx "Quivertane:outport 1" || fail "the engine's ports are not on the server"
after_window=$(awk -v p="$(engine_port)" -v w="$window_ms" 'BEGIN { printf "%d\n", p * 1000 - w }')
echo "start-up: the window after $((window_ms - start_ms)) ms, the engine's ports $after_window ms after the window ($(uptime | sed 's/.*load/load/'))"

# A reply to a tool call is drawn by a frame: start-up, the MIDI connection included, is over.
mcp_initialize startup-stage
mcp_call get_project '{}'

jack_lsp 2>/dev/null | grep -qx "Quivertane-01:outport 0" || fail "no metronome stream: $(jack_lsp 2>&1 | tr '\n' ' ')"
jack_lsp -c 2>/dev/null | grep -A3 -x "qt-keys:out" | grep -q "Quivertane MIDI" ||
  fail "the MIDI source was not connected at start-up: $(jack_lsp -c 2>&1 | tr '\n' ' ')"

count=$(grep -c '^open ' "$opens" || true)
echo "start-up: $count JACK clients opened: $(awk '/^open / { name = $0; sub(/^[^ ]+ [^ ]+ [^ ]+ [^ ]+ /, "", name); print name ($4 == "ok" ? "" : " (failed)") }' "$opens" | paste -sd, | sed 's/,/, /g')"
[ "$count" -le "$MOST_CLIENTS" ] || fail "$count JACK clients opened during start-up, at most $MOST_CLIENTS expected"
close_program
echo "startup clients: $count JACK clients (at most $MOST_CLIENTS), the engine's ports $after_window ms after the window"
