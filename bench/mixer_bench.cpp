// The mixer page's cost per frame: the analyzer's window, FFT and bands, and one whole page
// of 100 strips with live meters, drawn without a window.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <bit>
#include <memory>
#include <random>

#include "analyzer/spectrum.h"
#include "engine/engine_shared.h"
#include "state/app_state.h"
#include "mixer/mixer_page.h"
#include "support/headless_gui.h"
#include "support/thread_clock.h"
#include "time_each.h"

namespace quivertane {
namespace {

// Fills every sample with noise in [-0.5, 0.5) from the fixed seed 7, so each run analyzes the
// same signal.
std::shared_ptr<AnalyzerBuffer> noisy_buffer() {
  auto buffer = std::make_shared<AnalyzerBuffer>();
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  for (auto& s : buffer->samples) s.store(noise(rng));
  buffer->write_count.store(123456);
  return buffer;
}

void BM_analyzer_frame(benchmark::State& state) {
  const auto buffer = noisy_buffer();
  AnalyzerViewState view;
  std::array<float, ANALYZER_BINS> bins;
  const size_t n = static_cast<size_t>(state.range(0));
  // The buffer never changes between calls, so each timed call redoes the same spectrum and view
  // step, with the argument as the step's count, 44100 Hz and a 1/60 s frame.
  time_each(state, [&] {
    ring_spectrum_db(*buffer, bins);
    analyzer_step(view, bins, n, 44100, 1.0f / 60);
    benchmark::DoNotOptimize(view.smoothed_db.data());
  });
}
BENCHMARK(BM_analyzer_frame)->Arg(119)->Arg(300)->UseRealTime();

void BM_mixer_frame(benchmark::State& state) {
  test::HeadlessGui gui;  // 1360 x 920
  AppState app;
  for (size_t i = 0; i < 100; ++i) app.project.tracks.push_back(new_track("Track " + std::to_string(i), 0, i));
  app.audio_output.analyzer = noisy_buffer();
  app.audio_output.engine = std::make_shared<EngineShared>();
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> level(0.0f, 1.0f);
  app.meter_levels.resize(100);

  double cpu_ms = 0;
  for (auto _ : state) {
    // The meters and both peaks get new random levels before each frame and outside the timed
    // span, so every frame draws changed meters; the peaks are stored as float bit patterns in
    // 32-bit atomics.
    for (float& l : app.meter_levels) l = level(rng);
    app.audio_output.analyzer->peak_left.store(std::bit_cast<uint32_t>(level(rng)));
    app.audio_output.analyzer->peak_right.store(std::bit_cast<uint32_t>(level(rng)));
    // The frame is timed in this thread's processor time, so cpu_ms leaves out time the thread is
    // descheduled, while UseRealTime still reports wall time.
    const double t0 = thread_cpu_ms();
    gui.frame([&](GuiContext& ctx) {
      ImGui::SetNextWindowPos(ImVec2(300, 457));
      ImGui::SetNextWindowSize(ImVec2(1060, 285));
      ImGui::Begin("##bottom", nullptr, ImGuiWindowFlags_NoDecoration);
      mixer_page(app, ctx, app.project.tracks.size(), 1046, 271, app.audio_output.analyzer.get());
      ImGui::End();
    });
    cpu_ms += thread_cpu_ms() - t0;
  }
  // kAvgIterations divides the summed milliseconds by the iteration count, giving the mean per
  // frame.
  state.counters["cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_mixer_frame)->UseRealTime();

}  // namespace
}  // namespace quivertane
