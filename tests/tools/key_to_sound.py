"""Key to sound of the program on a PulseAudio sink, heard on the sink's monitor.

    key_to_sound.py presses PID SOURCE KEY COUNT   press KEY COUNT times; print each press's
                                                   time from the key to its sound, and the median
    key_to_sound.py gaps PID SOURCE SECONDS        play the song for SECONDS (Space twice); print
                                                   the longest run of exact zeros while it played

PID is the program's, SOURCE the sink's monitor (such as "null.monitor"). Keys go through one
xdotool to the window under the pointer. With QUIVERTANE_RECORDING set, the recording is
written there as raw interleaved stereo float32 at 48000 Hz (sox -t f32 -r 48000 -c 2 FILE
out.wav makes a WAV file of it).

How the two clocks meet: parec hands over the monitor in fragments of a few milliseconds and
a reader thread stamps each read with the monotonic clock. A read that ends at frame n comes
after frame n left the server's mix, so stamp - n / rate is the recording's start on that
clock plus the read's delay, and the smallest of these over the reads near a press is the
start plus the smallest delay. Placing frames on the clock with it puts every one late by
that delay, never early: a figure can come out too long, not too short. (A reference click
would not help: whatever plays it has a latency of its own, as unknown as the one measured.)
A key's time is taken just before its command goes to xdotool, which again can only lengthen
the figure, by at most the round trip behind the command (printed).

Each press waits until the window is idle (its main thread has run for less than a
millisecond in the last 200 ms): a key that arrives while the software renderer is drawing
a frame waits for that frame, which on a busy machine takes tens of milliseconds and says
nothing of the sound's way out.
"""
import os
import statistics
import subprocess
import sys
import threading
import time
from array import array

RATE = 48000
CHANNELS = 2
FRAME_BYTES = 4 * CHANNELS
# A press sounds from the first sample above ONSET; before each press the output must have
# stayed below QUIET for 100 ms.
ONSET = 0.01
QUIET = ONSET / 10


def die(text):
    sys.exit(f"key_to_sound: {text}")


def wait_until(what, condition, seconds):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            die(f"{what} within {seconds} s")
        time.sleep(0.01)


class Recorder:
    """parec on SOURCE, read by a thread of its own; `reads` holds (stamp, frames read so far)."""

    def __init__(self, source):
        self.data = bytearray()
        self.reads = []
        self.lock = threading.Lock()
        self.proc = subprocess.Popen(
            ["parec", "-d", source, "--raw", "--format=float32le", f"--rate={RATE}",
             f"--channels={CHANNELS}", "--latency-msec=5"], stdout=subprocess.PIPE, bufsize=0)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        wait_until("no recording", lambda: self.frames() > RATE // 5, 10)

    def _read(self):
        fd = self.proc.stdout.fileno()
        while chunk := os.read(fd, 1 << 16):
            stamp = time.monotonic()
            with self.lock:
                self.data += chunk
                self.reads.append((stamp, len(self.data) // FRAME_BYTES))

    def frames(self):
        with self.lock:
            return len(self.data) // FRAME_BYTES

    def level(self, first, last):
        """The highest magnitude in frames [first, last)."""
        with self.lock:
            part = array("f", bytes(self.data[first * FRAME_BYTES:last * FRAME_BYTES]))
        return max(map(abs, part), default=0.0)

    def wait_quiet(self):
        def quiet():
            n = self.frames()
            return self.level(n - RATE // 10, n) < QUIET
        wait_until("the output did not fall silent", quiet, 10)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)
        self.thread.join(timeout=10)
        self.samples = array("f", bytes(self.data[:len(self.data) // FRAME_BYTES * FRAME_BYTES]))
        if path := os.environ.get("QUIVERTANE_RECORDING"):
            with open(path, "wb") as f:
                self.samples.tofile(f)

    def frame_at(self, stamp):
        """The frame the recording holds at STAMP on the monotonic clock, from the reads within
        two seconds of it (near ones only, so that a sink clock a little off does not add up)."""
        start = min(s - n / RATE for s, n in self.reads if abs(s - stamp) <= 2)
        return start, max(0, round((stamp - start) * RATE))

    def onset(self, first):
        """The first frame from FIRST on with a sample above ONSET, or None."""
        s = self.samples
        return next((i // CHANNELS for i in range(first * CHANNELS, len(s)) if abs(s[i]) > ONSET), None)


class Keys:
    """One xdotool that reads its commands from a pipe (a new one per key takes tens of
    milliseconds to start on a busy machine, and when within them the key leaves is unknown).
    Behind each command goes a pointer query, whose answer the X server sends only after it
    has carried out every request before it."""

    def __init__(self):
        self.proc = subprocess.Popen(["xdotool", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self.send("getmouselocation")  # the first command waits for xdotool's start

    def send(self, command):
        """Returns the times just before COMMAND went and just after the server had done it."""
        before = time.monotonic()
        self.proc.stdin.write(command.encode() + b"\ngetmouselocation\n")
        if not self.proc.stdout.readline():
            die(f"xdotool ended at '{command}'")
        return before, time.monotonic()

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)


def wait_idle(pid):
    """Until the program's main thread has run for less than 1 ms in 200 ms."""
    def ran():
        with open(f"/proc/{pid}/task/{pid}/schedstat") as f:
            return int(f.read().split()[0])  # nanoseconds on a processor
    def idle():
        before = ran()
        time.sleep(0.2)
        return ran() - before < 1_000_000
    wait_until("the window did not go idle", idle, 15)


def presses(pid, source, key, count):
    rec = Recorder(source)
    keys = Keys()
    rec.wait_quiet()
    # A new stream waits a second or more before the server plays it: the first press is
    # held until it sounds, and not counted.
    keys.send(f"keydown --delay 0 {key}")
    mark = rec.frames()
    wait_until("no sound from the first press", lambda: rec.level(mark, rec.frames()) > ONSET, 10)
    keys.send(f"keyup --delay 0 {key}")

    sent = []  # (before, after) of each counted press
    for _ in range(count):
        rec.wait_quiet()
        wait_idle(pid)
        sent.append(keys.send(f"keydown --delay 0 {key}"))
        time.sleep(0.15)
        keys.send(f"keyup --delay 0 {key}")
    rec.wait_quiet()
    time.sleep(0.3)  # reads on both sides of the last press
    keys.close()
    rec.stop()

    latencies = []
    for before, _ in sent:
        start, first = rec.frame_at(before)
        at = rec.onset(first)
        if at is None:
            die(f"no sound after the press at {before - sent[0][0]:.3f} s")
        latencies.append((start + at / RATE - before) * 1000)
    trips = [(after - before) * 1000 for before, after in sent]
    print("key to sound ms: " + " ".join(f"{x:.1f}" for x in latencies))
    print(f"key round trip ms: median {statistics.median(trips):.2f}, max {max(trips):.2f}")
    print(f"median {statistics.median(latencies):.1f} ms (min {min(latencies):.1f}, "
          f"max {max(latencies):.1f}) over {len(latencies)} presses")


class Stalls:
    """How late a thread that sleeps 2 ms at a time wakes, at worst: when the machine itself
    stalls for longer than the stream's buffer, a gap says nothing of the program."""

    def __init__(self):
        self.worst = 0.0
        self.running = True
        self.thread = threading.Thread(target=self._watch, daemon=True)
        self.thread.start()

    def _watch(self):
        while self.running:
            before = time.monotonic()
            time.sleep(0.002)
            self.worst = max(self.worst, time.monotonic() - before - 0.002)

    def stop(self):
        self.running = False
        self.thread.join(timeout=10)
        return self.worst * 1000


def gaps(pid, source, seconds):
    rec = Recorder(source)
    keys = Keys()
    wait_idle(pid)
    stalls = Stalls()
    play, _ = keys.send("key --delay 0 space")
    time.sleep(seconds)
    stop, _ = keys.send("key --delay 0 space")
    worst = stalls.stop()
    time.sleep(0.3)
    keys.close()
    rec.stop()
    # From the song's first sound to the stop: an earlier note may fade to zeros before the
    # song starts, and the song's own tails do after the stop.
    first = rec.onset(rec.frame_at(play)[1])
    last = min(len(rec.samples) // CHANNELS, rec.frame_at(stop)[1])
    if first is None or first >= last:
        die("the song made no sound")
    s = rec.samples
    longest = run = 0
    at = first
    for frame in range(first, last):
        if s[frame * CHANNELS] == 0.0 and s[frame * CHANNELS + 1] == 0.0:
            run += 1
            if run > longest:
                longest, at = run, frame - run + 1
        else:
            run = 0
    print(f"played {(last - first) / RATE:.2f} s; longest run of exact zeros: {longest} frames"
          f" ({(at - first) / RATE:.3f} s into the song); a sleeping thread woke up to {worst:.1f} ms late")


if __name__ == "__main__":
    args = sys.argv[1:]
    if len(args) == 5 and args[0] == "presses":
        presses(int(args[1]), args[2], args[3], int(args[4]))
    elif len(args) == 4 and args[0] == "gaps":
        gaps(int(args[1]), args[2], float(args[3]))
    else:
        die(__doc__)
