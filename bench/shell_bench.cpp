// The real window on the test display: how long until the first frame is shown, and how
// many frames an idle window draws (it should draw none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/create_app.h"

namespace quivertane {
namespace {

using Clock = std::chrono::steady_clock;

// Runs the program's window with the system's audio; `on_frame` sees each shown frame's
// index and time and returns false to close the window.
void run_window(const std::function<bool(uint64_t, Clock::time_point)>& on_frame) {
  const std::unique_ptr<AudioHost> audio = make_system_audio_host();
  StartupDeps deps;
  deps.args = {"quivertane"};
  deps.audio = audio.get();
  deps.midi = make_rtmidi_device();
  RunnerProbe probe;
  probe.quit = std::make_shared<std::atomic<bool>>(false);
  probe.after_frame = [&](uint64_t frame, FrameCause) {
    if (!on_frame(frame, Clock::now())) probe.quit->store(true);
  };
  std::atomic<bool> done{false};
  // Watches the clock from outside, so that an idle loop, which draws nothing, still ends.
  std::thread closer;
  const Status st = run_gui("Quivertane", main_window_options(), [&](GuiContext& ctx) {
    closer = std::thread([&, r = ctx.repaint] {
      while (!done.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!on_frame(UINT64_MAX, Clock::now())) {
          probe.quit->store(true);
          r->request_repaint();
          return;
        }
      }
    });
    return create_app(ctx, deps);
  }, &probe);
  done.store(true);
  if (closer.joinable()) closer.join();
  if (!st) std::fprintf(stderr, "window: %s\n", st.error().c_str());
}

bool have_display() { return std::getenv("DISPLAY") != nullptr; }

void BM_startup_first_frame(benchmark::State& state) {
  if (!have_display()) {
    state.SkipWithError("no display");
    return;
  }
  double total_ms = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::atomic<bool> shown{false};
    double ms = 0;
    run_window([&](uint64_t frame, Clock::time_point now) {
      if (frame == 0 && !shown.exchange(true))
        ms = std::chrono::duration<double, std::milli>(now - t0).count();
      return !shown.load();
    });
    total_ms += ms;
  }
  state.counters["first_frame_ms"] = total_ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_startup_first_frame)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_idle_fps(benchmark::State& state) {
  if (!have_display()) {
    state.SkipWithError("no display");
    return;
  }
  double fps = 0;
  for (auto _ : state) {
    // The first frames after the window opens answer its own events; count after they settle.
    const auto t0 = Clock::now();
    const auto from = t0 + std::chrono::milliseconds(500), until = from + std::chrono::seconds(2);
    std::atomic<uint64_t> counted{0};
    run_window([&](uint64_t frame, Clock::time_point now) {
      if (frame != UINT64_MAX && now >= from && now < until) ++counted;
      return now < until;
    });
    fps = static_cast<double>(counted.load()) / 2.0;
  }
  state.counters["idle_fps"] = fps;
}
BENCHMARK(BM_idle_fps)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quivertane
