# Shared by the stage scripts that listen to the real program on the test's JACK server.
# Source it after lib/stage.sh.

# The software renderer draws on the program's own thread: with one thread per core it starves
# the dummy JACK server, which runs without real-time priority, and a busy machine then drops
# whole periods of the sound being measured.
export LP_NUM_THREADS=0

# peak_of SECONDS NAME: records the engine's output ports, prints the peak magnitude.
peak_of() {
  timeout 20 jack_rec -f "$OUT/$2.wav" -d "$1" "Quivertane:outport 0" "Quivertane:outport 1" \
    >"$OUT/$2.log" 2>&1
  sox "$OUT/$2.wav" -n stat 2>&1 | awk -F: '/(Maximum|Minimum) amplitude/ {
    gsub(/ /, "", $2); v = $2 < 0 ? -$2 : $2; if (v > p) p = v } END { printf "%f\n", p }'
}
expect_sound() { echo "$2: peak $1"; awk -v p="$1" 'BEGIN { exit (p > 0.01) ? 0 : 1 }' || fail "$2: no sound (peak $1)"; }
expect_silence() { echo "$2: peak $1"; awk -v p="$1" 'BEGIN { exit (p < 0.0005) ? 0 : 1 }' || fail "$2: still sounding (peak $1)"; }

# until_sound NAME WHAT [SECONDS] and until_silence NAME WHAT [SECONDS]: record a quarter of a
# second of the engine's output at a time until it sounds (peak above 0.01) or is silent (below
# 0.0005), and fail when it is not so within SECONDS of the call (default 10 for a sound, 3 for
# silence). On a machine loaded past 40 the dummy server, without real-time priority, missed a
# period and then failed every period for seconds ("ProcessGraphAsyncMaster: Process error" in
# its log), so that nothing on it sounded; a sound that never comes still fails.
until_sound() { until_peak "$1" "$2" "${3:-10}" 'p > 0.01' "no sound"; }
until_silence() { until_peak "$1" "$2" "${3:-3}" 'p < 0.0005' "still sounding"; }
until_peak() {  # until_peak NAME WHAT SECONDS CONDITION FAULT
  local deadline=$(($(date +%s%3N) + $3 * 1000)) peak
  while :; do
    peak=$(peak_of 0.25 "$1")
    if awk -v p="$peak" "BEGIN { exit ($4) ? 0 : 1 }"; then
      echo "$2: peak $peak"
      return 0
    fi
    [ "$(date +%s%3N)" -lt "$deadline" ] || fail "$2: $5 within $3 s (peak $peak)"
  done
}

# Waits for the program's window to be mapped and its engine ports to appear.
wait_for_program() {
  wait_for_window
  timeout 15 sh -c 'until jack_lsp 2>/dev/null | grep -qx "Quivertane:outport 1"; do sleep 0.1; done' ||
    fail "no engine ports; on the server: $(jack_lsp 2>&1 | tr '\n' ' ')"
}
