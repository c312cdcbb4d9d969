// Whole frames of the window on the demo song whose first track and its clip carry a 60 MB
// name, the pointer resting on that track's card: "frame_cpu_ms" is one frame's own work (it
// measures and draws only what shows of the name). The bottom panel shows the piano roll (0)
// or the mixer (1).
#include <benchmark/benchmark.h>

#include "app/update.h"
#include "arrangement/timeline_geometry.h"
#include "arrangement/track_header.h"
#include "model/demo_project.h"
#include "support/headless_gui.h"
#include "support/long_name.h"
#include "support/test_app.h"
#include "support/thread_clock.h"

namespace quivertane {
namespace {

void BM_long_track_name_frame(benchmark::State& state) {
  test::HeadlessGui gui;
  Project p = demo_project(44100.0f);
  p.tracks[0].name = test::long_name(60u << 20);
  p.tracks[0].clips[0].name = p.tracks[0].name;
  std::unique_ptr<AppState> app = test::make_test_app(std::move(p));
  app->bottom_tab = static_cast<uint8_t>(state.range(0));
  auto frame = [&] { gui.frame([&](GuiContext& ctx) { update_app(*app, ctx); }); };
  frame();
  frame();
  const TimelineView view{app->lane_origin.min_x, app->lane_origin.min_y, app->timeline_scroll, app->px_per_beat,
                          app->timeline_vscroll};
  const HeaderCardLayout card = header_card_layout(app->timeline_rect.min_x, row_top(view, 0));
  ImGui::GetIO().MousePos = ImVec2(card.card.min_x + 60, card.card.min_y + 50);
  frame();
  double cpu_ms = 0;
  for (auto _ : state) {
    const double t0 = thread_cpu_ms();
    frame();
    cpu_ms += thread_cpu_ms() - t0;
  }
  state.counters["frame_cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_long_track_name_frame)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quivertane
