// The engine callback against its deadline at a small buffer: the worst callback of a busy
// looping song, and a block in which a full voice pool ends against one in which none ends.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/engine_callback.h"
#include "engine/transport.h"
#include "model/instruments.h"
#include "model/numeric.h"
#include "support/thread_clock.h"

namespace quivertane {
namespace {

constexpr float RATE = 48000.0f;
constexpr size_t PERIOD = 64;
constexpr double PERIOD_SECONDS = PERIOD / static_cast<double>(RATE);

std::vector<InstrumentId> instruments(bool kits) {
  std::vector<InstrumentId> ids;
  for (InstrumentId id = 0; id < INSTRUMENT_COUNT; ++id)
    if (is_drum_kit(id) == kits) ids.push_back(id);
  return ids;
}

constexpr double LOOP = 32;  // beats

// 40 tracks over an 8-bar loop at 120 bpm: 28 tracks of four-note chords on 14 instruments (two
// tracks each, a chord every two beats, held for two), and 12 tracks of drum kits playing
// sixteenths with a few pads each.
Project busy_song() {
  Project p;
  p.bpm = 120;
  p.sample_rate = RATE;
  const std::vector<InstrumentId> melodic = instruments(false);
  const std::vector<InstrumentId> kits = instruments(true);
  for (size_t t = 0; t < 28; ++t) {
    const InstrumentId id = melodic[(t / 2) % std::min<size_t>(14, melodic.size())];
    std::vector<Note> notes;
    const uint8_t roots[] = {48, 53, 55, 50};
    for (size_t c = 0; c < 16; ++c) {
      const uint8_t root = static_cast<uint8_t>(roots[c % 4] + (t % 2) * 12);
      for (uint8_t step : {0, 4, 7, 11})
        notes.push_back({2.0 * static_cast<double>(c), 2.0, 0.7f, static_cast<uint8_t>(root + step)});
    }
    Track track = new_track("Chords", id, t);
    track.volume = 0.3f;
    track.clips.push_back(make_midi_clip("Chords", 0, LOOP, std::move(notes)));
    p.tracks.push_back(std::move(track));
  }
  for (size_t t = 0; t < 12; ++t) {
    const InstrumentId id = kits[t % kits.size()];
    std::vector<Note> notes;
    const uint8_t pads[] = {36, 42, 38, 42};
    for (size_t s = 0; s < 128; ++s)
      notes.push_back({0.25 * static_cast<double>(s), 0.25, 0.8f, pads[(s + t) % 4]});
    Track track = new_track("Drums", id, 28 + t);
    track.volume = 0.3f;
    track.clips.push_back(make_midi_clip("Drums", 0, LOOP, std::move(notes)));
    p.tracks.push_back(std::move(track));
  }
  return p;
}

// This thread's minor and major page faults so far.
long thread_faults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt + u.ru_majflt;
}

// 60 s of the looping song through the callback on one thread, 64 frames at a time, in
// PASSES identical passes (a fresh engine each: every pass does the same work callback by
// callback). A callback's cost is its least wall time over the passes: what its own work takes,
// where a single pass also counts whatever the machine did meanwhile (a virtual processor
// descheduled by its host shows up as processor time too, and never in the same callback
// twice). `ratio` is the costliest callback's cost over the 1.33 ms period, `mean_ratio` the
// mean cost's, `over_half` the callbacks whose cost is above half the period, `p999_ratio` the
// 99.9th percentile's; `single_pass_ratio` and `cpu_ratio` are the worst wall and processor
// time of any one callback in any pass, interruptions included; `first_callback_ratio` is the
// first pass's first callback (cold caches, the first voices), interruptions included; `faults` counts the page
// faults inside callbacks after the first pass's first second.
//
// With QUIVERTANE_WORST_CALLBACKS=file, the 20 costliest callbacks go to that file, one
// "start end seconds index voices gain faults" line each: the steady-clock span (ns) of the
// first pass, for a profiler's samples (perf record -k CLOCK_MONOTONIC) to be picked from, its
// cost in seconds, the callback's number, the voices sounding after it, their net gain in it and
// the page faults it took in the first pass.
void BM_callback_worst(benchmark::State& state) {
  constexpr int PASSES = 3;
  struct Span {
    double cost = 1e30;
    int64_t start = 0, end = 0;
    size_t index = 0, voices = 0, started = 0;  // which callback; voices sounding after it, and their net gain in it
    long faults = 0;
  };
  const Project song = busy_song();
  const size_t count = static_cast<size_t>(60.0 * RATE) / PERIOD;
  std::vector<Span> spans(count);
  std::vector<float> out(2 * PERIOD);
  double worst_wall = 0, worst_cpu = 0, first = 0;
  long faults = 0;
  for (auto _ : state) {
    for (int pass = 0; pass < PASSES; ++pass) {
      EngineShared engine;
      AnalyzerBuffer analyzer;
      publish_project(engine, song);
      engine.loop_samples = std::pair<uint64_t, uint64_t>{0, beats_to_frames(LOOP, song.bpm, RATE)};
      engine.playing = true;
      size_t sounding = 0;
      for (size_t i = 0; i < count; ++i) {
        const long f0 = thread_faults();
        const double c0 = thread_seconds();
        const auto t0 = std::chrono::steady_clock::now();
        engine_audio_callback(engine, analyzer, out.data(), out.size(), 2);
        const auto t1 = std::chrono::steady_clock::now();
        const double s = std::chrono::duration<double>(t1 - t0).count();
        const double cpu = thread_seconds() - c0;
        const long took = thread_faults() - f0;
        if (pass > 0 || i >= static_cast<size_t>(RATE) / PERIOD) faults += took;
        if (pass == 0 && i == 0) first = s;
        worst_cpu = std::max(worst_cpu, cpu);
        worst_wall = std::max(worst_wall, s);
        const size_t voices = engine.renderer.voices.size();  // the callback has let go of the lock
        Span& sp = spans[i];
        sp.cost = std::min(sp.cost, s);
        if (pass == 0)
          sp = {sp.cost, std::chrono::nanoseconds(t0.time_since_epoch()).count(),
                std::chrono::nanoseconds(t1.time_since_epoch()).count(), i, voices,
                voices > sounding ? voices - sounding : 0, took};
        sounding = voices;
        benchmark::DoNotOptimize(out.data());
      }
    }
  }
  double worst = 0, total = 0;
  size_t over_half = 0;
  std::vector<double> costs;
  costs.reserve(spans.size());
  for (const Span& sp : spans) {
    worst = std::max(worst, sp.cost);
    total += sp.cost;
    over_half += sp.cost > 0.5 * PERIOD_SECONDS;
    costs.push_back(sp.cost);
  }
  state.counters["ratio"] = worst / PERIOD_SECONDS;
  state.counters["mean_ratio"] = total / static_cast<double>(count) / PERIOD_SECONDS;
  state.counters["over_half"] = static_cast<double>(over_half);
  state.counters["single_pass_ratio"] = worst_wall / PERIOD_SECONDS;
  state.counters["cpu_ratio"] = worst_cpu / PERIOD_SECONDS;
  state.counters["first_callback_ratio"] = first / PERIOD_SECONDS;
  state.counters["faults"] = static_cast<double>(faults);
  if (!costs.empty()) {
    const auto at = costs.begin() + static_cast<std::ptrdiff_t>(costs.size() * 999 / 1000);
    std::nth_element(costs.begin(), at, costs.end());
    state.counters["p999_ratio"] = *at / PERIOD_SECONDS;
  }
  if (const char* path = std::getenv("QUIVERTANE_WORST_CALLBACKS")) {
    const size_t n = std::min<size_t>(20, spans.size());
    std::partial_sort(spans.begin(), spans.begin() + static_cast<std::ptrdiff_t>(n), spans.end(),
                      [](const Span& a, const Span& b) { return a.cost > b.cost; });
    if (FILE* f = std::fopen(path, "w")) {
      for (size_t i = 0; i < n; ++i)
        std::fprintf(f, "%lld %lld %.6f %zu %zu %zu %ld\n", static_cast<long long>(spans[i].start),
                     static_cast<long long>(spans[i].end), spans[i].cost, spans[i].index, spans[i].voices,
                     spans[i].started, spans[i].faults);
      std::fclose(f);
    }
  }
}
BENCHMARK(BM_callback_worst)->UseRealTime()->Iterations(1)->Unit(benchmark::kSecond);

// A full live pool (1,536 voices over 16 tracks, every melodic instrument) rendered for one
// 64-frame block in which every voice, or every other one (the argument: 1, 2), reaches the
// 12-second limit at the block's last frame, against the block before, in which none ends.
// `ratio` is the first block's callback time over the second's.
void BM_voice_churn(benchmark::State& state) {
  const size_t every = static_cast<size_t>(state.range(0));
  constexpr size_t TRACKS = 16;
  Project song;
  song.sample_rate = RATE;
  for (size_t t = 0; t < TRACKS; ++t) song.tracks.push_back(new_track("Voices", 0, t));
  const std::vector<InstrumentId> melodic = instruments(false);
  // The frame count at which a voice's next block ends it at that block's last frame.
  const uint64_t ending = static_cast<uint64_t>(VOICE_TIME_LIMIT * RATE) - (PERIOD - 2);
  std::vector<Voice> before, last;  // the voices a block ahead of their last block, and at it
  std::vector<float> scratch(PERIOD);
  for (size_t i = 0; i < LIVE_VOICE_POOL; ++i) {
    Voice v = make_voice(melodic[i % melodic.size()], static_cast<uint8_t>(40 + i % 48), 0.5f, i % TRACKS, 0,
                         HELD_UNTIL_RELEASED, true);
    const bool ends = i % every == 0;
    // Two blocks before its end (or, for one that goes on, well before): one block warms its
    // plan and phasors, the next is the block timed as "none ends".
    v.clock_frames = (ends ? ending : ending - 100 * PERIOD) - 2 * PERIOD;
    v.elapsed = static_cast<float>(static_cast<double>(v.clock_frames) / RATE);
    render_voice_mono(v, scratch.data(), PERIOD, 1.0f / RATE);
    before.push_back(v);
    render_voice_mono(v, scratch.data(), PERIOD, 1.0f / RATE);
    last.push_back(v);
  }
  EngineShared engine;
  AnalyzerBuffer analyzer;
  publish_project(engine, song);
  std::vector<float> out(2 * PERIOD);
  auto timed_block = [&](const std::vector<Voice>& voices, size_t& left) {
    {
      std::lock_guard lock(engine.mutex);
      engine.renderer.voices.clear();
      for (const Voice& v : voices) engine.renderer.voices.push_back(v);
    }
    const auto t0 = std::chrono::steady_clock::now();
    engine_audio_callback(engine, analyzer, out.data(), out.size(), 2);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(out.data());
    std::lock_guard lock(engine.mutex);
    left = engine.renderer.voices.size();
    return s;
  };
  double none_end = 0, some_end = 0;
  size_t left_none = 0, left_some = 0;
  for (auto _ : state) {
    none_end += timed_block(before, left_none);
    some_end += timed_block(last, left_some);
  }
  if (left_none != LIVE_VOICE_POOL || left_some != LIVE_VOICE_POOL - (LIVE_VOICE_POOL + every - 1) / every)
    state.SkipWithError("the voices did not end in the block they were set to end in");
  state.counters["ratio"] = some_end / none_end;
  state.counters["block_us"] = benchmark::Counter(some_end * 1e6, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_voice_churn)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quivertane
