# Shared by the stage scripts that listen to the real program on the test's JACK server.
# Source it after lib/stage.sh.

# peak_of SECONDS NAME: records the engine's output ports, prints the peak magnitude.
peak_of() {
  timeout 20 jack_rec -f "$OUT/$2.wav" -d "$1" "Quivertane:outport 0" "Quivertane:outport 1" \
    >"$OUT/$2.log" 2>&1
  sox "$OUT/$2.wav" -n stat 2>&1 | awk -F: '/(Maximum|Minimum) amplitude/ {
    gsub(/ /, "", $2); v = $2 < 0 ? -$2 : $2; if (v > p) p = v } END { printf "%f\n", p }'
}
expect_sound() { echo "$2: peak $1"; awk -v p="$1" 'BEGIN { exit (p > 0.01) ? 0 : 1 }' || fail "$2: no sound (peak $1)"; }
expect_silence() { echo "$2: peak $1"; awk -v p="$1" 'BEGIN { exit (p < 0.0005) ? 0 : 1 }' || fail "$2: still sounding (peak $1)"; }

# Waits for the program's window to be mapped and its engine ports to appear.
wait_for_program() {
  wait_for_window
  timeout 15 sh -c 'until jack_lsp 2>/dev/null | grep -qx "Quivertane:outport 1"; do sleep 0.1; done' ||
    fail "no engine ports; on the server: $(jack_lsp 2>&1 | tr '\n' ' ')"
}
