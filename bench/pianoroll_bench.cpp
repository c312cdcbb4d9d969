// One frame of the piano roll with 10,000 notes in view: idle, and in the middle of a
// selection rectangle over all of them (every note selected, outlined and badged).
#include <benchmark/benchmark.h>

#include <imgui.h>

#include "edit/clip_ops.h"
#include "engine/engine_shared.h"
#include "pianoroll/piano_roll.h"
#include "pianoroll/roll_geometry.h"
#include "pianoroll/roll_state.h"
#include "support/headless_gui.h"
#include "time_each.h"

namespace quivertane {
namespace {

constexpr float WIDTH = 1360, HEIGHT = 420;

void BM_pianoroll_frame(benchmark::State& state) {
  const bool marquee = state.range(0) == 1;
  test::HeadlessGui gui(WIDTH, HEIGHT);
  // As the OpenGL backend does: a draw list may pass 65,536 vertices.
  ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  Project p;
  Track t = new_track("Grand Piano", 0, 0);
  // 20 rows from key 72 down, 500 notes a row over the first 12 of the 14 beats in view; the
  // rectangle starts in the empty end.
  std::vector<Note> notes;
  for (int row = 0; row < 20; ++row)
    for (int i = 0; i < 500; ++i) notes.push_back({i * 0.024, 0.02, 0.5f + 0.001f * i, static_cast<uint8_t>(72 - row)});
  t.clips.push_back(make_midi_clip("Dense", 0, 16, std::move(notes)));
  p.tracks.push_back(std::move(t));
  auto app = std::make_unique<AppState>();
  app->project = std::move(p);
  app->audio_output.engine = std::make_shared<EngineShared>();
  select_clip(*app, 0, 0);
  app->roll_top_key = 72;

  ImGuiIO& io = ImGui::GetIO();
  const auto frame = [&] {
    gui.frame([&](GuiContext& ctx) {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(WIDTH, HEIGHT));
      ImGui::Begin("##bench_roll", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
      piano_roll_panel(*app, ctx);
      ImGui::End();
    });
  };
  frame();
  frame();
  if (marquee) {
    const Rect r = gui.ctx.temp.get_or(PIANO_ROLL_RECT_ID, Rect{});
    io.MousePos = ImVec2(r.max_x - 2, r.min_y + 20 * ROLL_ROW_HEIGHT - 1);
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MousePos = ImVec2(r.min_x + ROLL_MARGIN + KEY_COLUMN_WIDTH + 1, r.min_y + 1);
    frame();
    if (app->selected_notes.size() != 10000) state.SkipWithError("the rectangle did not take every note");
  } else {
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  }
  time_each(state, frame);
  state.counters["notes_selected"] = static_cast<double>(app->selected_notes.size());
}
BENCHMARK(BM_pianoroll_frame)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quivertane
