// Whole frames of the window (the per-frame update with every panel) on a song of many
// one-clip tracks, the transport stopped, while an audio thread runs the engine's callback
// once per 512-frame period as a device would. The bottom panel shows the piano roll or the
// mixer. A frame waits for the engine lock that every callback holds, so it stays short only
// while the callback is: "frame_cpu_ms" is the frame's own work, "worst_frame_ms" the longest
// frame on the clock, and the time per iteration the mean frame on the clock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/update.h"
#include "edit/command.h"
#include "engine/engine_callback.h"
#include "support/headless_gui.h"
#include "support/many_tracks.h"
#include "support/test_app.h"
#include "support/thread_clock.h"

namespace quivertane {
namespace {

using Clock = std::chrono::steady_clock;

// Arguments: the track count and the bottom tab (0 the piano roll, 1 the mixer).
void BM_frame_many_tracks(benchmark::State& state) {
  test::HeadlessGui gui;
  std::unique_ptr<AppState> app = test::make_test_app(test::many_tracks(static_cast<size_t>(state.range(0))));
  app->bottom_tab = static_cast<uint8_t>(state.range(1));
  publish_project(*app);
  auto frame = [&] { gui.frame([&](GuiContext& ctx) { update_app(*app, ctx); }); };
  frame();
  frame();
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    constexpr size_t FRAMES = 512;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(FRAMES / static_cast<double>(app->project.sample_rate)));
    std::vector<float> out(2 * FRAMES);
    for (auto next = Clock::now(); !stop.load(); ) {
      engine_audio_callback(*app->audio_output.engine, *app->audio_output.analyzer, out.data(), out.size(), 2);
      next = std::max(next + period, Clock::now() - period);  // a late callback is followed at once
      std::this_thread::sleep_until(next);
    }
  });
  double cpu_ms = 0, worst_ms = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const double c0 = thread_cpu_ms();
    frame();
    cpu_ms += thread_cpu_ms() - c0;
    worst_ms = std::max(worst_ms, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  stop.store(true);
  audio.join();
  state.counters["frame_cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
  state.counters["worst_frame_ms"] = worst_ms;
}
BENCHMARK(BM_frame_many_tracks)
    ->ArgsProduct({{1000, 5000, 20000}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quivertane
