#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "big_project.h"
#include "engine/engine_callback.h"
#include "engine/transport.h"
#include "model/demo_project.h"
#include "model/numeric.h"

namespace quivertane {
namespace {

// One 512-frame stereo buffer of the demo song at 48 kHz, playing and looping over the song,
// as a fraction of the 10.7 ms the device gives the callback.
void BM_engine_callback(benchmark::State& state) {
  constexpr size_t FRAMES = 512;
  constexpr double RATE = 48000;
  EngineShared engine;
  AnalyzerBuffer analyzer;
  const Project song = demo_project(static_cast<float>(RATE));
  publish_project(engine, song);
  engine.loop_samples = std::pair<uint64_t, uint64_t>{0, beats_to_frames(16, song.bpm, RATE)};
  engine.playing = true;
  std::vector<float> out(2 * FRAMES);
  engine_audio_callback(engine, analyzer, out.data(), out.size(), 2);

  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    engine_audio_callback(engine, analyzer, out.data(), out.size(), 2);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(out.data());
  }
  const double buffer_seconds = FRAMES / RATE;
  state.counters["core_fraction"] =
      benchmark::Counter(seconds / buffer_seconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_engine_callback)->UseRealTime()->Unit(benchmark::kMicrosecond);

// How long publish_project holds the engine mutex for a 100,000-note song: only the handle
// swap, timed on its own; the copy before it and the free after it run outside the lock.
void BM_publish_lock_100k(benchmark::State& state) {
  const Project song = big_project();
  EngineShared engine;
  publish_project(engine, song);
  double locked_us = 0;
  for (auto _ : state) {
    auto fresh = std::make_shared<const Project>(clone_project(song));
    const auto t0 = std::chrono::steady_clock::now();
    std::shared_ptr<const Project> old = swap_snapshot(engine, std::move(fresh));
    locked_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    old.reset();
  }
  state.counters["lock_us"] = benchmark::Counter(locked_us, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_publish_lock_100k)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quivertane
