#!/usr/bin/env bash
# While the demo song plays under Xvfb, whose buffer swap waits for no display and which reports
# no refresh rate: the window presents at most 62 frames in any second, and the playhead has moved
# on every frame it presents. A preloaded library (tests/tools/frame_log.c) logs each swap with
# where the playhead is drawn on a row of the timeline's ruler, and each wait for events.
source "$(dirname "$0")/lib/stage.sh" frame-cap
needs display jack
PRELOAD=$BUILD/tests/frame_log.so
[ -e "$PRELOAD" ] || fail "no $PRELOAD (the tests' build makes it)"
log=$OUT/frames.txt
stage_logs=("$log")
ROW=135           # a row of the ruler that only the playhead's line crosses (the window's first size)
MOST_PER_SECOND=62

: >"$log"
start_mcp_program LP_NUM_THREADS=0 LD_PRELOAD="$PRELOAD" QUIVERTANE_FRAME_LOG="$log" QUIVERTANE_FRAME_ROW=$ROW
wait_for_window
mcp_call get_project '{}'  # start-up, which opens the streams, is over
jack_lsp 2>/dev/null | grep -qx "Quivertane:outport 1" || fail "no engine ports: $(jack_lsp 2>&1 | tr '\n' ' ')"
shown() { awk '$1 == "swap" && $3 >= 0 { found = 1 } END { exit found ? 0 : 1 }' "$log"; }
wait_for 15 "no frame shows the playhead on row $ROW" shown
mcp_call transport '{"action":"play"}'
sleep 6
mcp_call transport '{"action":"pause"}'
close_program

# From the first swap that shows the playhead moved: one second to settle, then four seconds.
awk -v most="$MOST_PER_SECOND" '
  $1 == "swap" { n++; t[n] = $2; x[n] = $3 }
  $1 == "wait" { w[++nw] = $2 }
  END {
    for (i = 2; i <= n && x[i] == x[1]; i++) {}
    if (i > n) { print "FAIL: the playhead never moved"; exit 1 }
    from = t[i] + 1; to = from + 4
    frames = 0; worst = 0; still = 0; back = 0; lo = -1; hi = 0
    for (j = i; j <= n; j++) {
      if (t[j] < from || t[j] >= to) continue
      frames++
      k = 0
      for (m = j; m <= n && t[m] < t[j] + 1; m++) k++
      if (k > worst) worst = k
      step = x[j] - x[j - 1]
      if (x[j] < 0 || step < 0) back++
      else if (step == 0) still++
      if (lo < 0 || step < lo) lo = step
      if (step > hi) hi = step
    }
    waits = 0
    for (j = 1; j <= nw; j++) waits += w[j] >= from && w[j] < to
    printf "playing: %d frames in 4 s (%.1f a second, at most %d in one second), %.1f waits for events a second; the playhead moved %.2f to %.2f px a frame\n", frames, frames / 4, worst, waits / 4, lo, hi
    if (frames < 8) { print "FAIL: fewer than two frames a second while playing"; exit 1 }
    if (worst > most) { printf "FAIL: %d frames in one second, at most %d expected\n", worst, most; exit 1 }
    if (back + still > 0) { printf "FAIL: the playhead stood still on %d frames and went back or vanished on %d\n", still, back; exit 1 }
  }' "$log" >"$OUT/summary.txt" || { cat "$OUT/summary.txt"; fail "$(grep FAIL "$OUT/summary.txt" | sed 's/FAIL: //')"; }
cat "$OUT/summary.txt"
echo "frame cap: $(uptime | sed 's/.*load/load/')"
