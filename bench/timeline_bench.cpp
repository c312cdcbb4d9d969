// One frame of the timeline on a large song: 100 tracks of 100 clips and a ten-minute audio
// clip in view, at the default zoom and zoomed all the way out.
#include <benchmark/benchmark.h>

#include <ctime>

#include <imgui.h>

#include "arrangement/arrangement_view.h"
#include "support/headless_gui.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

Project timeline_song() {
  Project p;
  p.bpm = 120;
  p.sample_rate = 44100;
  Track audio = new_track("Audio", AUDIO_TRACK, 0);
  AudioSamples take(44100 * 600);
  for (size_t i = 0; i < take.size(); ++i) take[i] = static_cast<float>(i % 441) / 441.0f - 0.5f;
  audio.clips.push_back(make_audio_clip("Ten minutes", 0, make_audio_buffer(std::move(take))));
  p.tracks.push_back(std::move(audio));
  for (size_t t = 0; t < 100; ++t) {
    Track track = new_track("Track", static_cast<InstrumentId>(t % 24), t + 1);
    for (size_t c = 0; c < 100; ++c) {
      std::vector<Note> notes;
      for (int n = 0; n < 8; ++n) notes.push_back({0.5 * n, 0.4, 0.8f, static_cast<uint8_t>(48 + (n * 5) % 24)});
      track.clips.push_back(make_midi_clip("Clip", 4.0 * static_cast<double>(c), 4, std::move(notes)));
    }
    p.tracks.push_back(std::move(track));
  }
  return p;
}

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void BM_timeline_frame(benchmark::State& state) {
  test::HeadlessGui gui;
  std::unique_ptr<AppState> app = test::make_test_app(timeline_song());
  app->px_per_beat = static_cast<float>(state.range(0));
  app->selection = Selection::clip_at(1, 3);
  auto body = [&](GuiContext& ctx) {
    // The central panel's size in a 1360 x 920 window.
    ImGui::SetNextWindowPos(ImVec2(300, 82));
    ImGui::SetNextWindowSize(ImVec2(1060, 420));
    ImGui::Begin("##timeline_bench", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    arrangement_view(*app, ctx);
    ImGui::End();
  };
  ImGui::GetIO().MousePos = ImVec2(700, 200);  // hovering a clip
  gui.frame(body);
  double cpu_ms = 0;
  for (auto _ : state) {
    const double t0 = thread_cpu_ms();
    gui.frame(body);
    cpu_ms += thread_cpu_ms() - t0;
  }
  state.counters["frame_cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_timeline_frame)->Arg(36)->Arg(6)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quivertane
