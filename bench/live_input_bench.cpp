#include <benchmark/benchmark.h>

#include <RtMidi.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "state/app_state.h"
#include "app/frame_steps.h"
#include "engine/engine_stream.h"
#include "keyboard/live_notes.h"
#include "midi_in/midi_input.h"
#include "model/demo_project.h"
#include "platform/audio_device.h"
#include "platform/midi_device.h"

namespace quivertane {
namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<AppState> bench_app(float rate) {
  auto app = std::make_unique<AppState>();
  app->project = demo_project(rate);
  app->audio_output.engine = std::make_shared<EngineShared>();
  app->audio_output.engine->project = std::make_shared<const Project>(app->project);
  app->audio_output.analyzer = std::make_shared<AnalyzerBuffer>();
  auto [tx, rx] = make_midi_channel();
  app->midi_input.events_tx = std::move(tx);
  app->midi_input.events_rx = std::move(rx);
  return app;
}

// A key press that reached the frame: live_note_on puts the voice into the engine's renderer
// before it returns, so the next callback plays it (no frame in between).
void BM_key_press_to_renderer(benchmark::State& state) {
  auto app = bench_app(48000.0f);
  double us = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    live_note_on(*app, 60);
    us += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    state.PauseTiming();
    live_note_off(*app, 60);
    app->audio_output.engine->renderer.voices.clear();
    state.ResumeTiming();
  }
  state.counters["us_to_renderer"] = benchmark::Counter(us, benchmark::Counter::kAvgIterations);
  state.counters["frames_late"] = 0;
}
BENCHMARK(BM_key_press_to_renderer)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Wakes the stand-in GUI thread the way the toolkit's repaint request does.
class WakeOnRepaint : public RepaintHandle {
 public:
  void request_repaint() override {
    { std::lock_guard lock(mutex); woken = true; }
    cv.notify_one();
  }
  void request_repaint_after(std::chrono::milliseconds) override { request_repaint(); }
  std::mutex mutex;
  std::condition_variable cv;
  bool woken = false;
};

bool output_sounds(const AnalyzerBuffer& analyzer) {
  const uint64_t w = analyzer.write_count.load();
  for (uint64_t i = w > 256 ? w - 256 : 0; i < w; ++i)
    if (std::fabs(analyzer.samples[i % ANALYZER_RING].load()) > 1e-4f) return true;
  return false;
}

// A MIDI Note On from a JACK MIDI source until the engine stream has rendered its voice:
// the MIDI layer's delivery, the channel, a frame's drain into live notes, the next engine
// callback. The frame here only drains (the window's own drawing comes on top). Needs JACK.
void BM_midi_message_to_rendered(benchmark::State& state) {
  if (!std::getenv("QUIVERTANE_JACK")) {
    state.SkipWithError("needs a JACK server (QUIVERTANE_JACK)");
    return;
  }
  auto host = make_system_audio_host();
  const float rate = default_output_rate(*host);
  auto app = bench_app(rate);
  auto wake = std::make_shared<WakeOnRepaint>();
  app->midi_input.gui_context = wake;
  Result<AudioStreamPtr> stream = open_engine_stream(*host, app->audio_output.engine, app->audio_output.analyzer);
  if (!stream) {
    state.SkipWithError(stream.error().c_str());
    return;
  }
  RtMidiOut source(RtMidi::UNIX_JACK, "qt-bench-keys");
  source.openVirtualPort("out");
  app->midi_input.device = make_rtmidi_device();
  refresh_midi_inputs(app->midi_input);
  std::string port;
  for (const auto& n : app->midi_input.port_names)
    if (n.find("qt-bench-keys") != std::string::npos) port = n;
  if (port.empty() || !connect_midi_input(app->midi_input, port).ok()) {
    state.SkipWithError("the JACK MIDI source could not be connected");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let JACK wire the ports

  std::atomic<bool> stop{false};
  std::thread gui([&] {
    while (!stop) {
      std::unique_lock lock(wake->mutex);
      wake->cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return wake->woken; });
      wake->woken = false;
      lock.unlock();
      drain_midi_input(*app, LiveNoteFns{live_note_on, live_note_off});
    }
  });
  const std::vector<unsigned char> on = {0x90, 60, 100}, off = {0x80, 60, 0};
  double ms = 0, worst = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    source.sendMessage(&on);
    while (!output_sounds(*app->audio_output.analyzer) && Clock::now() - t0 < std::chrono::seconds(2))
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    const double took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    ms += took;
    worst = std::max(worst, took);
    state.PauseTiming();
    source.sendMessage(&off);
    while (output_sounds(*app->audio_output.analyzer)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    state.ResumeTiming();
  }
  stop = true;
  wake->request_repaint();
  gui.join();
  state.counters["ms_to_rendered"] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
  state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_midi_message_to_rendered)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace quivertane
