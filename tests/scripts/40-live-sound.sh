#!/usr/bin/env bash
# The engine stream on a real sound server: the demo song plays on the dummy JACK server at its
# rate, the playhead keeps time, and what reaches the output ports is the song (recorded with
# jack_rec, measured with sox). Then the same start-up with no server at all must still run and
# report the device layer's texts.
set -euo pipefail
BUILD=${QUIVERTANE_BUILD:?}
TMP=${QUIVERTANE_TMP:-$(mktemp -d)}
BIN=$BUILD/tests/live_sound
OUT=$TMP/live-sound
mkdir -p "$OUT"

field() {  # field NAME FILE: one value of `sox ... stat`
  awk -F: -v name="$1" '$1 ~ name {gsub(/ /, "", $2); print $2}' "$2"
}

if [ -z "${QUIVERTANE_JACK:-}" ]; then
  echo "skip: no JACK server (QUIVERTANE_JACK is not set)"
else
  QUIVERTANE_LIVE_SOUND_SECONDS=4 "$BIN" >"$OUT/play.log" 2>&1 &
  player=$!
  trap 'kill $player 2>/dev/null || true' EXIT
  if ! timeout 20 sh -c 'until jack_lsp 2>/dev/null | grep -qx "Quivertane:outport 1"; do sleep 0.1; done'; then
    cat "$OUT/play.log"
    echo "FAIL: the engine's output ports never appeared"
    exit 1
  fi
  sleep 0.5  # well inside the song's first bar
  timeout 20 jack_rec -f "$OUT/song.wav" -d 2 "Quivertane:outport 0" "Quivertane:outport 1" >"$OUT/rec.log" 2>&1
  if ! wait $player; then
    cat "$OUT/play.log"
    echo "FAIL: live_sound"
    exit 1
  fi
  trap - EXIT
  grep -E "^(rate|engine|metronome|playhead)" "$OUT/play.log"
  grep -qx "rate: 48000" "$OUT/play.log" || { echo "FAIL: the stream did not open at the server's rate"; exit 1; }

  sox "$OUT/song.wav" -n stat 2>"$OUT/stat.txt"
  rms=$(field "RMS +amplitude" "$OUT/stat.txt")
  peak=$(field "Maximum amplitude" "$OUT/stat.txt")
  length=$(field "Length" "$OUT/stat.txt")
  rate=$(soxi -r "$OUT/song.wav")
  echo "recorded: ${length} s at ${rate} Hz, RMS ${rms}, peak ${peak}"
  awk -v r="$rms" -v p="$peak" -v l="$length" -v hz="$rate" 'BEGIN {
    ok = (hz == 48000) && (l > 1.9 && l < 2.2) && (r > 0.02) && (p > 0.1 && p <= 1.0);
    exit ok ? 0 : 1 }' || { echo "FAIL: the recording is not the playing song"; exit 1; }
  # Both channels carry the song.
  for ch in 1 2; do
    sox "$OUT/song.wav" -n remix "$ch" stat 2>"$OUT/stat$ch.txt"
    r=$(field "RMS +amplitude" "$OUT/stat$ch.txt")
    awk -v r="$r" 'BEGIN { exit (r > 0.02) ? 0 : 1 }' || { echo "FAIL: channel $ch is silent"; exit 1; }
  done

  # The program itself: at start both its streams (engine, then metronome) are on the server,
  # and while the transport is stopped the engine sends silence.
  if [ -n "${DISPLAY:-}" ]; then
    ROOT=${QUIVERTANE_ROOT:?}
    cc -O1 -o "$OUT/xwin" "$ROOT/tests/tools/xwin.c" -lX11
    "$BUILD/quivertane" >"$OUT/program.out" 2>"$OUT/program.err" &
    app=$!
    trap 'kill $app 2>/dev/null || true' EXIT
    if ! timeout 15 sh -c 'until jack_lsp 2>/dev/null | grep -qx "Quivertane-01:outport 0"; do sleep 0.1; done'; then
      cat "$OUT/program.err"
      echo "FAIL: the program's engine and metronome streams did not both open"
      exit 1
    fi
    timeout 20 jack_rec -f "$OUT/stopped.wav" -d 1 "Quivertane:outport 0" "Quivertane:outport 1" >"$OUT/rec2.log" 2>&1
    sox "$OUT/stopped.wav" -n stat 2>"$OUT/stopped.txt"
    peak=$(field "Maximum amplitude" "$OUT/stopped.txt")
    [ "$(soxi -r "$OUT/stopped.wav")" = 48000 ] || { echo "FAIL: the program's stream is not at 48000 Hz"; exit 1; }
    awk -v p="$peak" 'BEGIN { exit (p == 0) ? 0 : 1 }' || { echo "FAIL: the stopped program sends sound ($peak)"; exit 1; }
    timeout 15 sh -c 'until xwininfo -name Quivertane 2>/dev/null | grep -q IsViewable; do sleep 0.05; done'
    "$OUT/xwin" close Quivertane
    timeout 10 tail --pid="$app" -f /dev/null || { echo "FAIL: the program did not end"; exit 1; }
    wait $app || { cat "$OUT/program.err"; echo "FAIL: the program's exit status"; exit 1; }
    trap - EXIT
    echo "program: engine and metronome streams open on JACK at 48000 Hz; silence while stopped"
  fi
fi

# No server: JACK finds nothing under this name, ALSA has no device here, PulseAudio is not reached.
if ! JACK_DEFAULT_SERVER="quivertane-absent-$$" PULSE_SERVER=unix:/nonexistent/pulse \
  QUIVERTANE_LIVE_SOUND_SECONDS=1 QUIVERTANE_EXPECT_NO_DEVICE=1 \
    "$BIN" >"$OUT/nodevice.log" 2>&1; then
  cat "$OUT/nodevice.log"
  echo "FAIL: start without a device"
  exit 1
fi
grep -E "^(engine|metronome)" "$OUT/nodevice.log"
echo "live sound: ok"
