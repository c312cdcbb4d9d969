#!/usr/bin/env bash
# The engine stream on a real sound server: the demo song plays on the dummy JACK server at its
# rate, the playhead keeps time, and what reaches the output ports is the song (recorded with
# jack_rec, measured with sox). Then the same start-up with no server at all must still run and
# report the device layer's texts.
source "$(dirname "$0")/lib/stage.sh" live-sound
BIN=$BUILD/tests/live_sound
stage_logs=("$OUT/play.log")

field() {  # field NAME FILE: one value of `sox ... stat`
  awk -F: -v name="$1" '$1 ~ name {gsub(/ /, "", $2); print $2}' "$2"
}

if have jack; then
  QUIVERTANE_LIVE_SOUND_SECONDS=6 "$BIN" >"$OUT/play.log" 2>&1 &
  player=$!
  stage_pids+=("$player")
  timeout 20 sh -c 'until jack_lsp 2>/dev/null | grep -qx "Quivertane:outport 1"; do sleep 0.1; done' ||
    fail "the engine's output ports never appeared"
  sleep 0.5  # well inside the song's first bar; the player plays on long after the recording
  stage_logs+=("$OUT/rec.log")
  timeout 20 jack_rec -f "$OUT/song.wav" -d 2 "Quivertane:outport 0" "Quivertane:outport 1" >"$OUT/rec.log" 2>&1 ||
    fail "jack_rec could not record the engine's ports"
  wait "$player" || fail "live_sound"
  grep -E "^(rate|engine|metronome|playhead)" "$OUT/play.log"
  grep -qx "rate: 48000" "$OUT/play.log" || fail "the stream did not open at the server's rate"

  sox "$OUT/song.wav" -n stat 2>"$OUT/stat.txt"
  rms=$(field "RMS +amplitude" "$OUT/stat.txt")
  peak=$(field "Maximum amplitude" "$OUT/stat.txt")
  length=$(field "Length" "$OUT/stat.txt")
  rate=$(soxi -r "$OUT/song.wav")
  echo "recorded: ${length} s at ${rate} Hz, RMS ${rms}, peak ${peak}"
  awk -v r="$rms" -v p="$peak" -v l="$length" -v hz="$rate" 'BEGIN {
    ok = (hz == 48000) && (l > 1.9 && l < 2.2) && (r > 0.02) && (p > 0.1 && p <= 1.0);
    exit ok ? 0 : 1 }' || fail "the recording is not the playing song"
  # Both channels carry the song.
  for ch in 1 2; do
    sox "$OUT/song.wav" -n remix "$ch" stat 2>"$OUT/stat$ch.txt"
    r=$(field "RMS +amplitude" "$OUT/stat$ch.txt")
    awk -v r="$r" 'BEGIN { exit (r > 0.02) ? 0 : 1 }' || fail "channel $ch is silent"
  done

  # The program itself: at start both its streams (engine, then metronome) are on the server,
  # and while the transport is stopped the engine sends silence.
  if have display; then
    jack_quiet  # the player has left the server, so the program's engine is "Quivertane" again
    start_program
    wait_for_window  # the streams open after the window shows
    timeout 15 sh -c 'until jack_lsp 2>/dev/null | grep -qx "Quivertane:outport 0" &&
      jack_lsp 2>/dev/null | grep -qx "Quivertane-01:outport 0"; do sleep 0.1; done' ||
      fail "the program's engine and metronome streams did not both open: $(jack_lsp 2>&1 | tr '\n' ' ')"
    stage_logs+=("$OUT/rec2.log")
    timeout 20 jack_rec -f "$OUT/stopped.wav" -d 1 "Quivertane:outport 0" "Quivertane:outport 1" >"$OUT/rec2.log" 2>&1 ||
      fail "jack_rec could not record the program's engine ports"
    sox "$OUT/stopped.wav" -n stat 2>"$OUT/stopped.txt"
    peak=$(field "Maximum amplitude" "$OUT/stopped.txt")
    [ "$(soxi -r "$OUT/stopped.wav")" = 48000 ] || fail "the program's stream is not at 48000 Hz"
    awk -v p="$peak" 'BEGIN { exit (p == 0) ? 0 : 1 }' || fail "the stopped program sends sound ($peak)"
    close_program
    echo "program: engine and metronome streams open on JACK at 48000 Hz; silence while stopped"
  fi
fi

# No server: JACK finds nothing under this name, ALSA has no device here, PulseAudio is not reached.
stage_logs=("$OUT/nodevice.log")
JACK_DEFAULT_SERVER="quivertane-absent-$$" PULSE_SERVER=unix:/nonexistent/pulse \
  QUIVERTANE_LIVE_SOUND_SECONDS=1 QUIVERTANE_EXPECT_NO_DEVICE=1 \
  "$BIN" >"$OUT/nodevice.log" 2>&1 || fail "start without a device"
grep -E "^(engine|metronome)" "$OUT/nodevice.log"
echo "live sound: ok"
