#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "big_project.h"
#include "engine/engine_callback.h"
#include "engine/transport.h"
#include "model/demo_project.h"
#include "model/numeric.h"
#include "support/many_notes.h"

namespace quivertane {
namespace {

// Plays `song` through the engine's callback in stereo buffers of `frames`, looping over its
// first `loop_beats`, once per iteration after one buffer to settle; returns the wall seconds
// of all the timed callbacks.
double time_callbacks(benchmark::State& state, const Project& song, size_t frames, double loop_beats) {
  EngineShared engine;
  AnalyzerBuffer analyzer;
  publish_project(engine, song);
  engine.loop_samples = std::pair<uint64_t, uint64_t>{0, beats_to_frames(loop_beats, song.bpm, song.sample_rate)};
  engine.playing = true;
  std::vector<float> out(2 * frames);
  engine_audio_callback(engine, analyzer, out.data(), out.size(), 2);

  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    engine_audio_callback(engine, analyzer, out.data(), out.size(), 2);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(out.data());
  }
  return seconds;
}

// One 512-frame stereo buffer of the demo song at 48 kHz, playing and looping over the song,
// as a fraction of the 10.7 ms the device gives the callback.
void BM_engine_callback(benchmark::State& state) {
  constexpr size_t FRAMES = 512;
  constexpr double RATE = 48000;
  const double seconds = time_callbacks(state, demo_project(static_cast<float>(RATE)), FRAMES, 16);
  const double buffer_seconds = FRAMES / RATE;
  state.counters["core_fraction"] =
      benchmark::Counter(seconds / buffer_seconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_engine_callback)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One 256-frame stereo buffer at 48 kHz while a song plays whose one clip holds N notes (the
// argument) over 4,000 beats. The playhead loops over the first four bars, where the same eight
// notes start for every N, the rest lying beyond; "us_per_block" is then the cost of the song's
// size itself, which should not grow with the notes that are not playing.
void BM_callback_many_notes(benchmark::State& state) {
  Project song = test::one_clip_of_notes(static_cast<size_t>(state.range(0)) - 8, 16, 4000, 0.25, 48000);
  std::vector<Note>& notes = *song.tracks[0].clips[0].notes();
  for (size_t i = 0; i < 8; ++i) notes.push_back({2.0 * static_cast<double>(i), 0.25, 0.8f, static_cast<uint8_t>(60 + i)});
  const double seconds = time_callbacks(state, song, 256, 16);
  state.counters["us_per_block"] = seconds * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_callback_many_notes)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// How long a publish of a 100,000-note song keeps the audio thread waiting: a second thread takes
// the engine mutex again and again, as the callback would, while publish_project runs, and its
// longest wait for the lock in each publish is taken (the copy before the lock and the free after
// it run outside it); the figure is their median, over the publishes the prober ran through.
void BM_publish_lock_100k(benchmark::State& state) {
  const Project song = big_project();
  EngineShared engine;
  publish_project(engine, song);
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> probes{0};
  std::atomic<int64_t> longest_ns{0};
  std::thread audio([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      const auto t0 = std::chrono::steady_clock::now();
      { std::lock_guard lock(engine.mutex); }
      const auto waited = std::chrono::steady_clock::now() - t0;
      const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(waited).count();
      int64_t seen = longest_ns.load(std::memory_order_relaxed);
      while (ns > seen && !longest_ns.compare_exchange_weak(seen, ns, std::memory_order_relaxed)) {}
      probes.fetch_add(1, std::memory_order_release);
    }
  });
  // Returns once the prober has taken the lock twice more: it runs, and a wait it was in is in.
  const auto probed = [&] {
    const uint64_t from = probes.load(std::memory_order_acquire);
    while (probes.load(std::memory_order_acquire) < from + 2) std::this_thread::yield();
    return from;
  };
  std::vector<double> waits_us;
  for (auto _ : state) {
    probed();
    longest_ns.store(0, std::memory_order_relaxed);
    const uint64_t before = probes.load(std::memory_order_acquire);
    publish_project(engine, song);
    // A publish the prober slept through says nothing of the wait.
    if (probed() > before + 2)
      waits_us.push_back(static_cast<double>(longest_ns.load(std::memory_order_relaxed)) / 1e3);
  }
  stop.store(true, std::memory_order_relaxed);
  audio.join();
  std::sort(waits_us.begin(), waits_us.end());
  state.counters["lock_us"] = waits_us.empty() ? 0.0 : waits_us[waits_us.size() / 2];
  state.counters["probed_share"] = static_cast<double>(waits_us.size()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_publish_lock_100k)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quivertane
