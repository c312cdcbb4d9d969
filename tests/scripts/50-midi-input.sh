#!/usr/bin/env bash
# A MIDI keyboard on the real program: a JACK MIDI source that exists before the program
# starts is its first MIDI port, is connected at start-up, and its Note On and Note Off sound
# on the current track (the demo's "Grand Piano"). The program's JACK output is recorded
# with jack_rec and measured in 50 ms windows: loud while the key is down, quiet after.
source "$(dirname "$0")/lib/stage.sh" midi-input
needs display jack
stage_logs=("$OUT/seq.log" "$OUT/rec.log")

# Key 60 down for 0.5 s of every second (a one-second loop at the server's 48 kHz).
jack_midiseq qt-keys 48000 0 60 24000 >"$OUT/seq.log" 2>&1 &
stage_pids+=($!)
timeout 10 sh -c 'until jack_lsp 2>/dev/null | grep -qx "qt-keys:out"; do sleep 0.05; done' ||
  fail "the MIDI source did not appear"

start_program
wait_for_window  # the streams open after the window shows
timeout 15 sh -c 'until jack_lsp 2>/dev/null | grep -qx "Quivertane:outport 1"; do sleep 0.1; done' ||
  fail "the program's output ports never appeared"
# Connected at start-up: the source's port feeds ours.
timeout 10 sh -c 'until jack_lsp -c 2>/dev/null | grep -A3 -x "qt-keys:out" | grep -q "Quivertane MIDI"; do sleep 0.1; done' ||
  fail "the source was not connected at start-up: $(jack_lsp -c 2>&1 | tr '\n' ' ')"

timeout 20 jack_rec -f "$OUT/keys.wav" -d 3 "Quivertane:outport 0" "Quivertane:outport 1" >"$OUT/rec.log" 2>&1 ||
  fail "jack_rec"
kill -0 "$app" 2>/dev/null || fail "the program ended while playing MIDI"

# RMS of every 50 ms window of the left channel.
sox "$OUT/keys.wav" -t dat - remix 1 | awk '
  /^;/ { next }
  { s += $2 * $2; n++; if (n == 2400) { printf "%.6f\n", sqrt(s / n); s = 0; n = 0 } }' >"$OUT/windows.txt"
read -r loud quiet count < <(awk '
  { if ($1 > max) max = $1; v[NR] = $1 }
  END { min = max; for (i = 1; i <= NR; i++) if (v[i] < min) min = v[i]; print max, min, NR }' "$OUT/windows.txt")
echo "midi input: $count windows of 50 ms, loudest RMS $loud, quietest $quiet"
awk -v l="$loud" -v q="$quiet" -v n="$count" 'BEGIN { exit (n >= 50 && l > 0.01 && q < l * 0.05) ? 0 : 1 }' ||
  fail "the notes do not start and stop (loudest $loud, quietest $quiet)"
# Nothing a user must wonder about: no sequencer is tried where there is none (this machine).
[ -e /dev/snd/seq ] || [ ! -s "$OUT/program.err" ] ||
  fail "the program printed on standard error: $(head -c 600 "$OUT/program.err")"
echo "midi input: a JACK MIDI source is connected at start-up and plays the current track"
