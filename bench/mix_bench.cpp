#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/mixdown.h"
#include "engine/renderer.h"
#include "model/demo_project.h"
#include "engine/worker_pool.h"
#include "support/effects_demo.h"
#include "support/hundred_tracks.h"
#include "support/many_notes.h"
#include "support/many_tracks.h"

namespace quivertane {
namespace {

// Renders the whole mixdown of `project` per iteration on `workers` threads (0: one per core);
// x_realtime = song seconds / wall seconds. Returns the wall seconds of one mixdown.
double bench_mixdown(benchmark::State& state, const Project& project, size_t workers = 0) {
  const double song_seconds = static_cast<double>(mixdown_frame_count(project)) / project.sample_rate;
  double wall = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    Result<std::vector<float>> out = render_mixdown(project, workers);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(out);
  }
  state.counters["x_realtime"] = song_seconds * static_cast<double>(state.iterations()) / wall;
  return wall / static_cast<double>(state.iterations());
}

void BM_mixdown_demo(benchmark::State& state) { bench_mixdown(state, demo_project(44100.0f)); }
BENCHMARK(BM_mixdown_demo)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same song with all four effects on in every track.
void BM_mixdown_demo_effects(benchmark::State& state) { bench_mixdown(state, test::demo_with_all_effects()); }
BENCHMARK(BM_mixdown_demo_effects)->Unit(benchmark::kMillisecond)->UseRealTime();

// A hundred tracks of the demo's kinds on 1, 2 and 4 workers and on one per core (the argument).
// "vs_one_worker" is the least of three one-worker mixdowns over the least of three on this
// count, taken in turns: a shared host changes this machine's speed from one second to the
// next, and in turns both counts see the same changes.
void BM_mixdown_100_tracks(benchmark::State& state) {
  const Project project = test::hundred_tracks();
  const size_t workers = static_cast<size_t>(state.range(0));
  bench_mixdown(state, project, workers);
  auto seconds = [&](size_t n) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(render_mixdown(project, n));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  double one = 1e30, many = 1e30;
  for (int take = 0; take < 3 && workers != 1; ++take) {
    one = std::min(one, seconds(1));
    many = std::min(many, seconds(workers));
  }
  state.counters["vs_one_worker"] = workers == 1 ? 1.0 : one / many;
}

void mixdown_worker_counts(benchmark::internal::Benchmark* b) {
  std::vector<int64_t> counts{1, 2, 4, static_cast<int64_t>(WorkerPool::core_count())};
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  for (int64_t n : counts) b->Arg(n);
}
BENCHMARK(BM_mixdown_100_tracks)->Apply(mixdown_worker_counts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The mixdown of many one-clip tracks (the argument: how many), which should cost the same per
// track and frame at any count: "ns_per_track_frame" is the wall time over tracks x frames.
void BM_mixdown_many_tracks(benchmark::State& state) {
  const Project project = test::many_tracks(static_cast<size_t>(state.range(0)));
  const double wall = bench_mixdown(state, project);
  const double track_frames = static_cast<double>(project.tracks.size()) * static_cast<double>(mixdown_frame_count(project));
  state.counters["ns_per_track_frame"] = wall * 1e9 / track_frames;
}
BENCHMARK(BM_mixdown_many_tracks)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The mixdown of one track whose clip holds N notes (the first argument) of 0.05 beats over
// 3,000 beats at 120 BPM (25 minutes), on one worker or one per core (the second argument, 0).
void BM_mixdown_many_notes(benchmark::State& state) {
  const Project song = test::one_clip_of_notes(static_cast<size_t>(state.range(0)), 0, 3000, 0.05, 48000);
  state.counters["s_per_mixdown"] = bench_mixdown(state, song, static_cast<size_t>(state.range(1)));
}
BENCHMARK(BM_mixdown_many_notes)
    ->Args({1000, 1})
    ->Args({100000, 1})
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Volume and pan of one audio track read per frame from a 10,000-point volume lane, one 512-frame
// block per iteration, walking through the song (items = frames).
void BM_automation_lookup(benchmark::State& state) {
  Project p;
  p.bpm = 120;
  Track t = new_track("Audio", AUDIO_TRACK, 0);
  const size_t points = 10000;
  AutomationLane lane{"volume", {}};
  for (size_t i = 0; i < points; ++i) lane.points.push_back({0.25 * static_cast<double>(i), (i % 7) / 7.0f});
  t.automation_lanes.push_back(std::move(lane));
  p.tracks.push_back(std::move(t));
  const uint64_t song_frames = mixdown_frame_count(p) + static_cast<uint64_t>(0.25 * points * 22050);
  Renderer r;
  uint64_t at = 0;
  double wall = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    render_block(r, p, at, true, 512);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(r.master_left.data());
    at = at + 512 < song_frames ? at + 512 : 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 512);
  state.counters["ns_per_frame"] = wall * 1e9 / (static_cast<double>(state.iterations()) * 512);
}
BENCHMARK(BM_automation_lookup)->UseRealTime();

}  // namespace
}  // namespace quivertane
