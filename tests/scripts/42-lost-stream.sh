#!/usr/bin/env bash
# Without a working sound stream the window idles as when stopped. With no sound server at all
# (no JACK server of that name, no PulseAudio, and ALSA has no device here) the status line says
# so, and five seconds of "playing" cost the process under 5 % of a core. On a JACK server of the
# stage's own, killed while the song plays: within a second the transport is stopped and the
# status line shows the stream's error (standard error has it too), and the process is as idle.
# The same on a PulseAudio server of the stage's own.
# The status line is read off a screenshot (tesseract), the transport through --mcp.
source "$(dirname "$0")/lib/stage.sh" lost-stream
source "$(dirname "$0")/lib/jack.sh"
source "$(dirname "$0")/lib/pixels.sh"
needs display
shot=$OUT/window.png

# start_with ENV...: the program with that environment and --mcp, once its first frame is shown
# (the white menu bar: a reply comes from a frame's layout, before it is drawn).
start_with() {
  start_mcp_program "$@"
  wait_for_window
  id=$(window_id)
  mcp_call get_project '{}'
  wait_for 15 "no frame drawn" drawn
}
drawn() { [ "$(pixel 680 10)" = "255,255,255" ]; }
# project_field NAME: sets `seen` to a value of a fresh get_project reply (called in the stage's
# own shell, not in $(...), so that the request ids go on counting).
project_field() {
  mcp_call get_project '{}'
  seen=$(grep "\"id\":$mcp_id[,}]" "$OUT/program.out" | grep -o "$1\\\\\":[a-z0-9.]*" | head -n1 | sed 's/.*://')
}
# The process's CPU time (all its threads) as a share of one core over SECONDS: from /proc/PID/stat.
cpu_share() {
  local hz t0 t1 w0 w1
  hz=$(getconf CLK_TCK)
  t0=$(awk '{print $14 + $15}' "/proc/$app/stat")
  w0=$(date +%s%N)
  sleep "$1"
  t1=$(awk '{print $14 + $15}' "/proc/$app/stat")
  w1=$(date +%s%N)
  awk -v t=$((t1 - t0)) -v hz="$hz" -v ns=$((w1 - w0)) 'BEGIN { printf "%.1f\n", 100 * t / hz / (ns / 1e9) }'
}
expect_idle() {  # expect_idle WHAT: five seconds under 5 % of a core
  local share
  share=$(cpu_share 5)
  echo "$1: $share % of a core ($(uptime | sed 's/.*load/load/'))"
  awk -v s="$share" 'BEGIN { exit (s < 5) ? 0 : 1 }' || fail "$1: $share % of a core, under 5 % expected"
}
status_is() { seen=$(status_text); [ "$seen" = "$1" ]; }

# 1. No sound server at all.
absent="quivertane-absent-$$"
[ "$(JACK_DEFAULT_SERVER=$absent jack_wait -c 2>/dev/null)" = "not running" ] || fail "a JACK server named $absent runs"
start_with JACK_DEFAULT_SERVER="$absent" PULSE_SERVER=unix:/nonexistent/pulse
wait_for 30 "the status line does not say that there is no device" status_is "No audio output device found"
mcp_call transport '{"action":"play"}'
project_field playing
[ "$seen" = true ] || fail "play did not start the transport ($seen)"
expect_idle "playing without a sound server"
project_field playing
[ "$seen" = true ] || fail "the transport stopped by itself"
project_field position_beats
[ "$seen" = 0.0 ] || fail "the playhead moved without a stream ($seen beats)"
close_program

# 2. A JACK server of the stage's own, killed during playback.
own_jack_start "quivertane-lost-${DISPLAY#:}-$$"
start_with JACK_DEFAULT_SERVER="$own_jack" LP_NUM_THREADS=0
timeout 15 sh -c "until JACK_DEFAULT_SERVER='$own_jack' jack_lsp 2>/dev/null | grep -qx 'Quivertane-01:outport 0'; do sleep 0.1; done" ||
  fail "the engine and metronome streams did not open: $(own_jack_lsp | tr '\n' ' ')"
mcp_call transport '{"action":"play"}'
moving() { project_field position_beats && awk -v b="$seen" 'BEGIN { exit (b > 0.5) ? 0 : 1 }'; }
wait_for 10 "the song does not play on the stage's JACK server" moving
own_jack_kill
killed=$(date +%s%3N)
stopped() { project_field playing && [ "$seen" = false ]; }
wait_for 3 "the transport still plays after the JACK server went away" stopped
after=$(($(date +%s%3N) - killed))
echo "the JACK server killed: the transport stopped within $after ms"
[ "$after" -le 1000 ] || fail "the transport stopped only $after ms after the JACK server went away"
# The frame that stopped it set the status line too; its picture may follow the reply a little.
shows_error() { seen=$(status_text); [[ $seen == "the JACK server closed the stream: "?* ]]; }
wait_for 30 "the status line does not show the stream's error" shows_error
text=$seen
echo "status line: \"$text\""
grep -qxF "audio error: $text" "$OUT/program.err" || fail "standard error does not have \"audio error: $text\""
grep -q "^metronome audio error: the JACK server closed the stream: " "$OUT/program.err" ||
  fail "standard error does not have the metronome stream's error"
expect_idle "after the JACK server went away"
close_program
own_jack_clear || fail "the killed JACK server's shared memory is still there: $(jack_leftovers "$own_jack" | tr '\n' ' ')"
# 3. A PulseAudio server of the stage's own (and no JACK server under the name), killed during
# playback: the stream says so once, and the transport stops without the playhead racing on.
pulse_dir=$OUT/pulse
mkdir -m700 "$pulse_dir"
stage_logs+=("$OUT/pulse.log")
XDG_RUNTIME_DIR=$pulse_dir pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
  --load="module-null-sink sink_name=null rate=48000" \
  --load="module-native-protocol-unix socket=$pulse_dir/pulse.sock auth-anonymous=1" >"$OUT/pulse.log" 2>&1 &
pulse_pid=$!
stage_pids+=("$pulse_pid")
timeout 10 sh -c "until [ -S '$pulse_dir/pulse.sock' ]; do sleep 0.1; done" || fail "the stage's PulseAudio server did not start"
start_with JACK_DEFAULT_SERVER="$absent" PULSE_SERVER="unix:$pulse_dir/pulse.sock" LP_NUM_THREADS=0
mcp_call transport '{"action":"play"}'
wait_for 10 "the song does not play on the stage's PulseAudio server" moving
kill -9 "$pulse_pid"
wait "$pulse_pid" 2>/dev/null || true
killed=$(date +%s%3N)
wait_for 3 "the transport still plays after the PulseAudio server went away" stopped
after=$(($(date +%s%3N) - killed))
project_field position_beats
echo "the PulseAudio server killed: the transport stopped within $after ms, at beat $seen"
[ "$after" -le 1000 ] || fail "the transport stopped only $after ms after the PulseAudio server went away"
awk -v b="$seen" 'BEGIN { exit (b < 60) ? 0 : 1 }' || fail "the playhead raced on to beat $seen"
shows_pulse_error() { seen=$(status_text); [[ $seen == "the PulseAudio server closed the stream: "?* ]]; }
wait_for 30 "the status line does not show the stream's error" shows_pulse_error
echo "status line: \"$seen\""
[ "$(grep -c "^audio error: " "$OUT/program.err")" -eq 1 ] || fail "the engine stream's error is not on standard error once"
expect_idle "after the PulseAudio server went away"
close_program
echo "lost stream: idle without a server; a killed JACK or PulseAudio server's error shown, the transport stopped"
