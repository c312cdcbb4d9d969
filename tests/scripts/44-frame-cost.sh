#!/usr/bin/env bash
# What a playing frame costs on software drawing (Xvfb, the renderer on the GUI thread alone):
# while the demo song plays, and again with 100 tracks, each presented frame writes at most 1.5
# times the window's pixels (an occlusion query around the frame's draws, the program's
# QUIVERTANE_FRAME_STATS switch) and the GUI thread takes at most 50 minor page faults for it.
# Prints the frames presented a second, fragments and faults per frame.
source "$(dirname "$0")/lib/stage.sh" frame-cost
needs display jack
stats=$OUT/stats.txt
stage_logs=("$stats")
MOST_PER_PIXEL=1.5
MOST_FAULTS=50

: >"$stats"
start_mcp_program LP_NUM_THREADS=0 QUIVERTANE_FRAME_STATS="$stats"
wait_for_window
xdotool mousemove 1590 990  # off the window: nothing hovered, no tooltip
mcp_call get_project '{}'  # start-up, which opens the streams, is over
jack_lsp 2>/dev/null | grep -qx "Quivertane:outport 1" || fail "no engine ports: $(jack_lsp 2>&1 | tr '\n' ' ')"

# measure WHAT: plays for a second to settle, then four seconds, whose presented frames are
# checked and summed up.
measure() {
  local what=$1 from to
  mcp_call transport '{"action":"play"}'
  sleep 1
  from=$(wc -l <"$stats")
  sleep 4
  to=$(wc -l <"$stats")
  mcp_call transport '{"action":"pause"}'
  sed -n "$((from + 1)),${to}p" "$stats" | awk -v what="$what" -v most_px="$MOST_PER_PIXEL" -v most_faults="$MOST_FAULTS" '
    $1 == "frame" { n++; if (n == 1) t0 = $2; t1 = $2; samples += $3; px = $4; faults += $5
                    if ($3 / $4 > worst_px) worst_px = $3 / $4; if ($5 > worst_faults) worst_faults = $5 }
    END {
      if (n < 8) { printf "FAIL: %s: %d frames presented in 4 s\n", what, n; exit 1 }
      printf "%s: %.1f frames presented a second; per frame %.0f fragments (%.2f times the %d pixels, the most %.2f), %.1f minor page faults (the most %d)\n",
             what, (n - 1) / (t1 - t0), samples / n, samples / n / px, px, worst_px, faults / n, worst_faults
      if (worst_px > most_px) { printf "FAIL: %s: a frame wrote %.2f times the window'"'"'s pixels, at most %.1f expected\n", what, worst_px, most_px; exit 1 }
      if (worst_faults > most_faults) { printf "FAIL: %s: a frame took %d minor page faults, at most %d expected\n", what, worst_faults, most_faults; exit 1 }
    }' >"$OUT/summary.txt" || fail "$(sed 's/FAIL: //' "$OUT/summary.txt")"
  cat "$OUT/summary.txt"
}

measure "demo"
# 97 more tracks of the demo's kinds, each with a clip of notes: sent at once, then one call
# whose reply comes after all of theirs.
instruments=("Grand Piano" "Synth Bass" "Reggaeton Kit")
for t in $(seq 3 99); do
  mcp_id=$((mcp_id + 1))
  printf '{"jsonrpc":"2.0","id":%d,"method":"tools/call","params":{"name":"add_track","arguments":{"instrument":"%s"}}}\n' \
    "$mcp_id" "${instruments[t % 3]}" >&3
  mcp_id=$((mcp_id + 1))
  printf '{"jsonrpc":"2.0","id":%d,"method":"tools/call","params":{"name":"add_midi_clip","arguments":{"track":%d,"start":0,"length":16}}}\n' \
    "$mcp_id" "$t" >&3
  mcp_id=$((mcp_id + 1))
  printf '{"jsonrpc":"2.0","id":%d,"method":"tools/call","params":{"name":"add_notes","arguments":{"track":%d,"clip":0,"notes":[%s]}}}\n' \
    "$mcp_id" "$t" "$(for b in 0 2 4 6 8 10 12 14; do printf '{"start":%d,"length":1,"key":%d},' "$b" $((48 + (b + t) % 12)); done | sed 's/,$//')" >&3
done
# The replies come one a frame, in order: waits for the last, while they keep coming.
replies() { grep -c '"id":' "$OUT/program.out" || true; }
last=$(replies) still=0
until grep -q "\"id\":$mcp_id[,}]" "$OUT/program.out"; do
  sleep 0.2
  now=$(replies)
  if [ "$now" -gt "$last" ]; then last=$now still=0; else still=$((still + 1)); fi
  [ "$still" -lt 50 ] || fail "no reply for 10 s, $now requests answered"
done
! grep -q '"isError":true' "$OUT/program.out" || fail "a track, clip or notes were refused: $(grep '"isError":true' "$OUT/program.out" | head -n1)"
mcp_call get_project '{}'
tracks=$(grep -o 'instrument: ' <<<"$reply" | wc -l)
[ "$tracks" -eq 100 ] || fail "$tracks tracks, not 100"
measure "100 tracks"
close_program
echo "frame cost: $(uptime | sed 's/.*load/load/')"
