#!/usr/bin/python3
"""The synthesized voices against a sample player (fluidsynth), measured in the same run.

For each of three runs, on one core (taskset):
  - the sample player renders 512 held notes of a General MIDI organ (one sample voice a note,
    checked) for 30 seconds at 48 kHz to nowhere; its processor time less that of the same render
    without notes, per voice and sample;
  - quivertane-bench's BM_voice (every instrument at every key; processor time per iteration
    over its 512 frames), BM_poly_ceiling (the costliest voice's ceiling) and BM_poly_ceiling_of
    (the Choir's at key 36, the voice that reads the most memory).
Each measure is taken three times within a run and, on both sides alike, the least disturbed
take kept: the fastest render, the fastest repetition of each voice, the median ceiling.
Processor time rather than wall time on both sides: on a loaded machine a pinned process waits
for its core, and the waits are not the voices' cost.
It prints the costliest voice against the player's voice, and our polyphony ceilings against
the player's (the voices its per-voice cost fits into 80 % of a block, its fixed per-block cost
left out, which only flatters it), then the spread over the runs and the machine's load.

Usage: bench/peer_voices.py path/to/quivertane-bench [core]
Skips (exit 0, with a message) when fluidsynth or its General MIDI sound font is missing.
"""
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile

RATE = 48000
SECONDS = 30
PROGRAM = 18  # an organ: a looped sample, one voice a note over the keys below
CHANNELS = [c for c in range(10) if c != 9][:8]  # channel 10 is the drums
KEYS = range(36, 100)  # 8 channels x 64 keys = 512 notes
SOUND_FONTS = ["/usr/share/sounds/sf2/FluidR3_GM.sf2"]
RUNS = 3
TAKES = 3  # takes of each measure within a run, the least disturbed kept (both sides alike)
BLOCK = 512
BUDGET = 0.8  # share of a block's duration, as BM_poly_ceiling counts it


def skip(why):
    print(f"peer_voices: skipped: {why}")
    sys.exit(0)


def write_midi(path, notes):
    import mido

    mid = mido.MidiFile(ticks_per_beat=480)  # 120 bpm: 960 ticks a second
    track = mido.MidiTrack()
    mid.tracks.append(track)
    for c in CHANNELS:
        track.append(mido.Message("program_change", program=PROGRAM, channel=c, time=0))
    if notes:
        for c in CHANNELS:
            for k in KEYS:
                track.append(mido.Message("note_on", note=k, velocity=100, channel=c, time=0))
    # The file's length is the render's: a control change at the end, then the note-offs.
    track.append(mido.Message("control_change", control=7, value=100, channel=0, time=SECONDS * 960))
    if notes:
        for c in CHANNELS:
            for k in KEYS:
                track.append(mido.Message("note_off", note=k, velocity=0, channel=c, time=0))
    mid.save(path)


def player(core, font, midi, verbose=False):
    cmd = ["taskset", "-c", str(core), "fluidsynth", "-ni", "-R", "0", "-C", "0",
           "-o", "synth.polyphony=1024", "-o", "synth.cpu-cores=1", "-r", str(RATE),
           "-T", "raw", "-F", "/dev/null"]
    if verbose:
        cmd.append("-v")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run(cmd + [font, midi], capture_output=True, text=True, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    used = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return used, out.stdout + out.stderr


def ours(core, bench):
    cmd = ["taskset", "-c", str(core), bench, "--benchmark_filter=^BM_voice/|^BM_poly_ceiling",
           "--benchmark_min_time=0.2", f"--benchmark_repetitions={TAKES}",
           "--benchmark_report_aggregates_only=true", "--benchmark_format=json"]
    out = subprocess.run(cmd, capture_output=True, text=True, check=True)
    result = json.loads(out.stdout)["benchmarks"]
    # Each voice's fastest take; the ceilings' median takes.
    voices = [(b["cpu_time"] / 512.0, b["run_name"]) for b in result
              if b["run_name"].startswith("BM_voice/") and b.get("aggregate_name") == "min"]
    def median_of(prefix):
        return [b for b in result if b["run_name"].startswith(prefix) and b.get("aggregate_name") == "median"][0]
    return max(voices), median_of("BM_poly_ceiling/")["voices"], median_of("BM_poly_ceiling_of/")["voices"]


def spread(values):
    lo, hi, mid = min(values), max(values), statistics.median(values)
    return f"median {mid:.3f}, min {lo:.3f}, max {hi:.3f} (spread {100.0 * (hi - lo) / mid:.1f} %)"


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        sys.exit(2)
    bench = sys.argv[1]
    core = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count() - 1
    if shutil.which("fluidsynth") is None:
        skip("fluidsynth is not installed (Debian package fluidsynth)")
    font = next((f for f in SOUND_FONTS if os.path.isfile(f)), None)
    if font is None:
        skip("the General MIDI sound font is missing (Debian package fluid-soundfont-gm)")
    try:
        import mido  # noqa: F401
    except ImportError:
        skip("mido is missing (Debian package python3-mido)")
    with tempfile.TemporaryDirectory() as tmp:
        notes, empty = os.path.join(tmp, "notes.mid"), os.path.join(tmp, "empty.mid")
        write_midi(notes, True)
        write_midi(empty, False)
        # One voice a note, or the per-voice figure would flatter the player.
        _, log = player(core, font, notes, verbose=True)
        started = sum(1 for line in log.splitlines() if "noteon" in line)
        expected = len(CHANNELS) * len(KEYS)
        if started != expected:
            sys.exit(f"peer_voices: the player started {started} voices for {expected} notes")
        voice_ratios, ceiling_ratios, choir_ratios = [], [], []
        for run in range(1, RUNS + 1):
            load = os.getloadavg()[0]
            base = min(player(core, font, empty)[0] for _ in range(TAKES))
            full = min(player(core, font, notes)[0] for _ in range(TAKES))
            peer_ns = (full - base) * 1e9 / (expected * SECONDS * RATE)
            peer_ceiling = BUDGET / (RATE * peer_ns * 1e-9)
            (worst_ns, worst), ceiling, choir = ours(core, bench)
            voice_ratios.append(worst_ns / peer_ns)
            ceiling_ratios.append(ceiling / peer_ceiling)
            choir_ratios.append(choir / peer_ceiling)
            print(f"run {run} (load {load:.2f}): player {peer_ns:.2f} ns per voice-sample, "
                  f"costliest voice {worst} {worst_ns:.2f} ns: ratio {voice_ratios[-1]:.3f}; "
                  f"ceiling {ceiling:.0f} voices against {peer_ceiling:.0f}: ratio {ceiling_ratios[-1]:.3f}; "
                  f"the Choir's {choir:.0f}: ratio {choir_ratios[-1]:.3f}", flush=True)
        print(f"costliest voice / player voice: {spread(voice_ratios)}")
        print(f"ceiling / player ceiling: {spread(ceiling_ratios)}")
        print(f"the Choir's ceiling / player ceiling: {spread(choir_ratios)}")
        print(f"load average (1, 5, 15 min): {' '.join(f'{x:.2f}' for x in os.getloadavg())}")


if __name__ == "__main__":
    main()
