#!/usr/bin/env bash
# Live notes on PulseAudio, the sound server of most desktops: on a server of the stage's own
# with a null sink, and no JACK server in the program's sight, a computer key sounds within
# 30 ms (the median of 20 presses), and the demo song plays without a gap. Both are heard on
# the sink's monitor; tests/tools/key_to_sound.py presses the keys through xdotool, records
# with parec, and says how it puts the key and the recording on one clock.
source "$(dirname "$0")/lib/stage.sh" pulse-latency
needs display
for tool in pulseaudio parec pactl; do
  command -v "$tool" >/dev/null || fail "$tool is missing (Debian packages pulseaudio, pulseaudio-utils)"
done

# The server's socket, its runtime files and the clients' configuration go to a folder of this
# stage's own under the run's runtime folder, removed at the end with everything in it.
base=${XDG_RUNTIME_DIR:-$OUT}
rt=$(mktemp -d "$base/pulse-latency.XXXXXX")
chmod 700 "$rt"
trap 'stage_exit; rm -rf "$rt"' EXIT
export HOME=$rt XDG_RUNTIME_DIR=$rt PULSE_SERVER=unix:$rt/pulse.sock
stage_logs=("$OUT/pulse.log")

env -u DISPLAY pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
  --load="module-null-sink sink_name=null rate=48000" \
  --load="module-native-protocol-unix socket=$rt/pulse.sock auth-anonymous=1" >"$OUT/pulse.log" 2>&1 &
server=$!
stage_pids+=($server)  # stopped by its PID after the program, at the stage's exit
timeout 10 sh -c 'until pactl info >/dev/null 2>&1; do sleep 0.1; done' || fail "the PulseAudio server did not start"

# A preloaded library (tests/tools/lock_wait_log.c) logs each wait of the program's stream
# threads for a mutex another thread held, with what that thread did meanwhile.
PRELOAD=$BUILD/tests/lock_wait_log.so
[ -e "$PRELOAD" ] || fail "no $PRELOAD (the tests' build makes it)"
export QUIVERTANE_LOCK_LOG=$OUT/locks.txt
: >"$QUIVERTANE_LOCK_LOG"
# No JACK under this name, so the program takes PulseAudio; the software renderer draws on the
# window's own thread, leaving the processors to the sound.
start_program JACK_DEFAULT_SERVER="quivertane-absent-$$" LP_NUM_THREADS=0 LD_PRELOAD="$PRELOAD"
wait_for_window
streams() { seen=$(pactl list short sink-inputs 2>&1 | wc -l); [ "$seen" -ge 2 ]; }
wait_for 15 "the engine and metronome streams did not both reach the server" streams

win=$(xdotool search --name '^Quivertane$' | head -1)
# No window manager on the test display: the keyboard follows the pointer into the window.
xdotool mousemove --window "$win" 680 120
xdotool windowfocus "$win" 2>/dev/null || true

measure=(command -p python3 "$ROOT/tests/tools/key_to_sound.py")
stage_logs+=("$OUT/presses.txt")
QUIVERTANE_RECORDING=$OUT/presses.f32 "${measure[@]}" presses "$app" null.monitor a 20 >"$OUT/presses.txt" 2>&1 ||
  fail "the presses could not be measured"
cat "$OUT/presses.txt"
# What the server buffers for the two streams, now that they have settled.
pactl list sink-inputs | awk '/Buffer Latency|Sink Latency/ { $1 = $1; print "stream: " $0 }'
median=$(awk '/^median/ {print $2}' "$OUT/presses.txt")
awk -v m="$median" 'BEGIN { exit (m != "" && m <= 30) ? 0 : 1 }' || fail "key to sound takes a median $median ms, more than 30"

# The song, long after the streams started: a run of exact zeros of a millisecond or more while
# it plays is a stream running dry. Whose it is: while the song plays, a watcher process of its
# own reads every 2 ms how long the server's threads and the program's stream threads waited for
# a processor, and how late its own sleep woke (a wait counts when it ends); a stream thread
# that waits for a mutex sleeps instead, so the preloaded log gives, for each such wait, how long
# the thread that held the mutex was kept off a processor meanwhile. A gap with such a wait, of
# a third of the stream's queue or more, from the queue's length before it to its end
# (and 20 ms each side for the clocks), is the machine's: between the server's requests the
# stream holds less than its queue by a request and the sink's block, and a machine that holds
# the sound's threads off that long can empty it. Such a gap is reported with that evidence and
# the stage passes. Any other gap is the program's (a callback that came late, a mutex held long
# by a thread that ran, a stream started or fed wrongly) and fails the stage.
stage_logs+=("$OUT/song.txt" "$QUIVERTANE_LOCK_LOG")
QUIVERTANE_RECORDING=$OUT/song.f32 "${measure[@]}" gaps "$app" "$server" null.monitor 6 >"$OUT/song.txt" 2>&1 ||
  fail "the song could not be recorded"
cat "$OUT/song.txt"
summary=$(grep '^played ' "$OUT/song.txt") || fail "the song's recording was not measured"
zeros=$(sed -n 's/.*exact zeros: \([0-9]*\) frames.*/\1/p' <<<"$summary")
ours=$(sed -n "s/.*gaps the program's: \([0-9]*\).*/\1/p" <<<"$summary")
theirs=$(sed -n "s/.*the machine's: \([0-9]*\).*/\1/p" <<<"$summary")
[ "$ours" = 0 ] || fail "the song has $ours gaps of silence that no stall of the machine explains (the longest $zeros frames)"

close_program
if [ "$theirs" = 0 ]; then
  echo "pulse latency: key to sound a median $median ms; the song plays without a gap"
else
  echo "pulse latency: key to sound a median $median ms; the song has $theirs gaps (the longest $zeros frames)," \
    "each after the machine held the sound's threads off for a third of the stream's queue or more (above)"
fi
