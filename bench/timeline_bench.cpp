// One frame of the timeline on a large song: 100 tracks of 100 clips and a ten-minute audio
// clip in view, at the default zoom and zoomed all the way out; and the same song with the
// loop on and 1,000 volume points on each of the 100 tracks, the pointer over a strip.
#include <benchmark/benchmark.h>


#include <imgui.h>

#include "arrangement/arrangement_view.h"
#include "edit/loop.h"
#include "support/headless_gui.h"
#include "support/test_app.h"
#include "support/thread_clock.h"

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

// Points every 0.4 beat over the 400 beats of clips, the level wandering over the strip.
void add_volume_points(Project& p) {
  for (Track& t : p.tracks) {
    if (t.is_audio()) continue;
    AutomationLane lane{"volume", {}};
    for (size_t i = 0; i < 1000; ++i)
      lane.points.push_back({0.4 * static_cast<double>(i), static_cast<float>((i * 37) % 101) / 100.0f});
    t.automation_lanes.push_back(std::move(lane));
  }
}

void run_timeline_frame(benchmark::State& state, bool automation) {
  test::HeadlessGui gui;
  Project song = timeline_song();
  if (automation) add_volume_points(song);
  std::unique_ptr<AppState> app = test::make_test_app(std::move(song));
  app->px_per_beat = static_cast<float>(state.range(0));
  app->selection = Selection::clip_at(1, 3);
  if (automation) {
    LoopState loop;
    loop.start = 4;
    loop.end = 12;
    loop.enabled = true;
    store_loop_state(gui.ctx, loop);
  }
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
  if (automation) {
    // Over the second row's strip, where the hit test and the ghost run every frame.
    ImGui::GetIO().MousePos = ImVec2(700, app->lane_origin.min_y + 112 + 93);
    gui.frame(body);
  }
  double cpu_ms = 0;
  for (auto _ : state) {
    const double t0 = thread_cpu_ms();
    gui.frame(body);
    cpu_ms += thread_cpu_ms() - t0;
  }
  state.counters["frame_cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
}

void BM_timeline_frame(benchmark::State& state) { run_timeline_frame(state, false); }
BENCHMARK(BM_timeline_frame)->Arg(36)->Arg(6)->UseRealTime()->Unit(benchmark::kMillisecond);

[[maybe_unused]] const benchmark::internal::Benchmark* const with_automation =
    benchmark::RegisterBenchmark("BM_timeline_frame/loop_and_automation",
                                 [](benchmark::State& state) { run_timeline_frame(state, true); })
        ->Arg(36)
        ->Arg(6)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quivertane
