// Track names far longer than a card: each frame measures and draws only what can show of them.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <functional>
#include <string>

#include <imgui.h>

#include "arrangement/track_header.h"
#include "model/demo_project.h"
#include "support/window_frames.h"

namespace quivertane {
namespace {

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// `bytes` of a name in whole characters, some of them two bytes long.
std::string long_name(size_t bytes) {
  const std::string piece = "\u00c6therwave Pads ";
  std::string s;
  s.reserve(bytes);
  while (s.size() + piece.size() <= bytes) s += piece;
  return s;
}

struct LongTrackNameFrames : test::WindowFrames {
  HeaderCardLayout card(size_t t) const { return header_card_layout(app->timeline_rect.min_x, row_top(view(), t)); }
  Point card_body(size_t t) const { return {card(t).card.min_x + 60, card(t).card.min_y + 50}; }
};

TEST_F(LongTrackNameFrames, ASixtyMegabyteNameCostsEachFrameLessThanTwentyMilliseconds) {
  // The track and its clip both carry the name, as a project file may give them.
  Project p = demo_project(44100.0f);
  p.tracks[0].name = long_name(60u << 20);
  p.tracks[0].clips[0].name = p.tracks[0].name;
  const std::string whole = p.tracks[0].name;
  app = test::make_test_app(std::move(p));
  ASSERT_EQ(app->current_track, 0u);
  ASSERT_TRUE(app->selection.has_clip);  // the piano roll shows that clip

  double worst = 0;
  int frames = 0;
  const auto measured = [&](const std::function<void()>& f) {
    const double t0 = thread_cpu_ms();
    f();
    worst = std::max(worst, thread_cpu_ms() - t0);
    ++frames;
  };
  app->bottom_tab = 0;  // cards, the clip's label and the piano roll's header
  for (int i = 0; i < 3; ++i) measured([&] { frame(); });
  measured([&] { pointer(card_body(0).x, card_body(0).y, false); });  // hovering the card
  app->bottom_tab = 1;  // the mixer's strips and the current track's effects
  for (int i = 0; i < 3; ++i) measured([&] { frame(); });
  app->bottom_tab = 0;
  // The card dragged: the faded card and the ghost, every frame from the second.
  const Point from = card_body(0);
  for (const float dy : {0.0f, 10.0f, 20.0f, 30.0f})
    measured([&] { pointer(from.x, from.y + dy, true); });
  ASSERT_TRUE(gui.ctx.temp.get<DraggedTrack>(DRAGGED_TRACK_ID));
  measured([&] { pointer(from.x, from.y + 30, false); });  // released in its own gap: no move
  RecordProperty("worst_frame_cpu_ms", std::to_string(worst));
  EXPECT_LT(worst, 20.0) << "the costliest of " << frames << " frames, in milliseconds of thread CPU time";
  EXPECT_EQ(app->project.tracks[0].name, whole);  // shown in part, kept whole
}

}  // namespace
}  // namespace quivertane
