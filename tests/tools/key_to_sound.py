"""Key to sound of the program on a PulseAudio sink, heard on the sink's monitor.

    key_to_sound.py presses PID SOURCE KEY COUNT   press KEY COUNT times; print each press's
                                                   time from the key to its sound, and the median
    key_to_sound.py gaps PID SERVER SOURCE SECONDS play the song for SECONDS (Space twice); print
                                                   each run of exact zeros of 1 ms or more while
                                                   it played, whose it is (see `gaps`), and the
                                                   longest

PID is the program's, SERVER the sound server's, SOURCE the sink's monitor (such as "null.monitor"). Keys go through one
xdotool to the window under the pointer. With QUIVERTANE_RECORDING set, the recording is
written there as raw interleaved stereo float32 at 48000 Hz (sox -t f32 -r 48000 -c 2 FILE
out.wav makes a WAV file of it); with QUIVERTANE_WAITS set, `gaps` writes the watcher's lines
there. With QUIVERTANE_LOCK_LOG naming the log of tests/tools/lock_wait_log.c preloaded into the
program, `gaps` also reads the stream threads' waits for a held mutex from it.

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
import tempfile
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


# The threads on the sound's way: the stream threads of the program (named so by its PulseAudio
# layer) and every thread of the sound server.
PROGRAM_SOUND_THREAD = "audio-out"


def watch_waits(pids, period=0.002):
    """Every PERIOD until stopped: each thread of PIDS whose time spent waiting for a processor
    (runnable but not running: schedstat's second field) grew, and this process's own sleep
    when it woke more than a millisecond late, as lines "STAMP wait|late MS NAME[TID](PID)"."""
    def threads():
        for pid in pids:
            try:
                tids = os.listdir(f"/proc/{pid}/task")
            except OSError:
                continue
            for tid in tids:
                yield pid, tid
    def name(pid, tid):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                return f"{f.read().strip()}[{tid}]({pid})"
        except OSError:
            return None
    seen = {}
    out = sys.stdout
    while True:
        before = time.monotonic()
        time.sleep(period)
        now = time.monotonic()
        if now - before - period > 0.001:
            out.write(f"{now:.6f} late {(now - before - period) * 1000:.3f} watcher\n")
        for pid, tid in list(threads()):
            try:
                with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                    waited = int(f.read().split()[1])
            except (OSError, IndexError, ValueError):
                continue
            key = (pid, tid)
            if key not in seen:
                seen[key] = [waited, name(pid, tid)]
                continue
            grew = waited - seen[key][0]
            seen[key][0] = waited
            if grew > 100_000:
                out.write(f"{now:.6f} wait {grew / 1e6:.3f} {seen[key][1]}\n")
        out.flush()


class Waits:
    """watch_waits in a process of its own: a thread of this one would stall with the reader."""

    def __init__(self, program, server):
        self.server = server
        # A file, not a pipe: a pipe nobody reads until the end would stop the watcher when full.
        self.log = tempfile.TemporaryFile("w+")
        self.proc = subprocess.Popen([sys.executable, __file__, "watch", str(program), str(server)],
                                     stdout=self.log, text=True)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)
        self.log.seek(0)
        text = self.log.read()
        if path := os.environ.get("QUIVERTANE_WAITS"):
            with open(path, "w") as f:
                f.write(text)
        self.events = []
        for line in text.splitlines():
            parts = line.split(" ")
            if len(parts) == 4:  # the last line may be cut where the watcher was stopped
                self.events.append((float(parts[0]), parts[1], float(parts[2]), parts[3]))
        # A stream thread that waits for a mutex sleeps, which no processor wait of its own shows:
        # the holder's (its schedstat over the wait) says whether the machine kept it off.
        self.locks = []  # (stamp, waited, holder, holder ran, holder kept off), in ms
        self.holds = []  # (stamp, ms) a stream thread held a mutex: its callback's time
        if path := os.environ.get("QUIVERTANE_LOCK_LOG"):
            with open(path) as f:
                for line in f:
                    parts = line.split()
                    if len(parts) == 6 and parts[0] == "lock":
                        self.locks.append((float(parts[1]), float(parts[2]), parts[3], float(parts[4]),
                                           float(parts[5])))
                    elif len(parts) == 3 and parts[0] == "hold":
                        self.holds.append((float(parts[1]), float(parts[2])))

    def worst(self, first, last):
        """The longest a thread on the sound's way waited for a processor in all within
        (FIRST, LAST] on the monotonic clock, and who; and the watcher's latest waking."""
        waited = {}
        late = 0.0
        for stamp, kind, ms, who in self.events:
            if not first < stamp <= last:
                continue
            if kind == "late":
                late = max(late, ms)
            elif who.endswith(f"({self.server})") or who.startswith(PROGRAM_SOUND_THREAD + "["):
                waited[who] = waited.get(who, 0.0) + ms
        for stamp, _, holder, _, kept in self.locks:
            if first < stamp <= last:
                key = f"{holder} (holding a mutex a stream thread waited for)"
                waited[key] = waited.get(key, 0.0) + kept
        who = max(waited, key=waited.get, default="none")
        return waited.get(who, 0.0), who, late

    def longest_lock(self, first, last):
        """The longest wait of a stream thread for a held mutex within (FIRST, LAST]: (waited ms,
        holder, the holder's ms on a processor meanwhile), or None."""
        within = [(w, h, ran) for stamp, w, h, ran, _ in self.locks if first < stamp <= last]
        return max(within, default=None)

    def longest_hold(self, first, last):
        """The longest a stream thread held a mutex (ms) within (FIRST, LAST]; 0 below 2 ms."""
        return max((ms for stamp, ms in self.holds if first < stamp <= last), default=0.0)


def stream_queue_ms():
    """The largest queue the server keeps for a stream of the program ("Buffer Latency")."""
    listing = subprocess.run(["pactl", "list", "sink-inputs"], capture_output=True, text=True).stdout
    queues = [int(line.split()[2]) / 1000 for line in listing.splitlines() if "Buffer Latency:" in line]
    if not queues:
        die("the program has no stream on the server")
    return max(queues)


def gaps(pid, server, source, seconds):
    """A gap is the machine's when, from the stream's queue before it to its end (and 20 ms
    each side for the clocks), a thread on the sound's way waited for a processor, or a sleeping
    watcher woke late, or a thread holding a mutex a stream thread waited for was kept off a
    processor while it did, for a third of the queue or more: the queue holds its whole length
    only just after a write, and less by the server's next request (a quarter to a third of it)
    and the sink's block, so so long a wait can empty it whatever the program does. Any other gap
    is the program's: its callback late, a lock held long by a thread that ran, or its stream
    started or fed wrongly."""
    queue = stream_queue_ms()
    rec = Recorder(source)
    keys = Keys()
    wait_idle(pid)
    waits = Waits(pid, server)
    play, _ = keys.send("key --delay 0 space")
    time.sleep(seconds)
    stop, _ = keys.send("key --delay 0 space")
    waits.stop()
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
    found = []  # (first frame, length) of each run of exact zeros of a millisecond or more
    run = 0
    for frame in range(first, last + 1):
        if frame < last and s[frame * CHANNELS] == 0.0 and s[frame * CHANNELS + 1] == 0.0:
            run += 1
            continue
        if run >= RATE // 1000:
            found.append((frame - run, run))
        run = 0
    longest = max((n for _, n in found), default=0)
    theirs = 0
    for at, n in found:
        stamp = rec.frame_at(play)[0] + at / RATE
        # A wait is counted when it ends, as the thread runs again: at the gap's end at the
        # latest, as the stream is written again.
        span = (stamp - (queue + 20) / 1000, stamp + n / RATE + 0.02)
        waited, who, late = waits.worst(*span)
        machine = max(waited, late) >= queue / 3
        theirs += machine
        lock = waits.longest_lock(*span)
        held = (f"; a stream thread waited {lock[0]:.1f} ms for a mutex {lock[1]} held, which ran "
                f"{lock[2]:.1f} ms meanwhile" if lock else "; no stream thread waited for a held mutex")
        held += f"; a stream thread held a mutex at most {waits.longest_hold(*span):.1f} ms"
        print(f"gap of {n} frames {(at - first) / RATE:.3f} s into the song; before it {who} waited "
              f"{waited:.1f} ms for a processor and the watcher woke {late:.1f} ms late{held}: "
              + ("the machine stalled" if machine else "the program's"))
    song = (rec.frame_at(play)[0] + first / RATE, rec.frame_at(play)[0] + last / RATE)
    held = [lock for lock in waits.locks if song[0] < lock[0] <= song[1]]
    if held:
        _, waited, holder, ran, kept = max(held, key=lambda lock: lock[1])
        print(f"stream threads waited for a held mutex {len(held)} times while the song played; the longest "
              f"{waited:.2f} ms, while {holder} held it, ran {ran:.2f} ms and was kept off a processor {kept:.2f} ms")
    else:
        print("no stream thread waited for a held mutex while the song played")
    print(f"a stream thread held a mutex at most {waits.longest_hold(*song):.1f} ms while the song played"
          " (0 below 2 ms)")
    print(f"played {(last - first) / RATE:.2f} s; longest run of exact zeros: {longest} frames; "
          f"gaps the program's: {len(found) - theirs}, the machine's: {theirs}; stream queue {queue:.1f} ms")


if __name__ == "__main__":
    args = sys.argv[1:]
    if len(args) == 5 and args[0] == "presses":
        presses(int(args[1]), args[2], args[3], int(args[4]))
    elif len(args) == 5 and args[0] == "gaps":
        gaps(int(args[1]), int(args[2]), args[3], float(args[4]))
    elif len(args) >= 2 and args[0] == "watch":
        try:
            watch_waits([int(a) for a in args[1:]])
        except KeyboardInterrupt:
            pass
    else:
        die(__doc__)
