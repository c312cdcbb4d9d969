// Track names far longer than a card: each frame measures and draws only what can show of
// them, and what shows stays clear of the card's buttons and inside the dragged ghost.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>

#include "arrangement/track_header.h"
#include "model/demo_project.h"
#include "support/draw_checks.h"
#include "support/long_name.h"
#include "support/thread_clock.h"
#include "support/window_frames.h"

namespace quivertane {
namespace {

// The part of a glyph's quad that shows inside its draw command's clip rectangle.
Rect shown_part(const test::GlyphQuad& g) {
  return intersect({g.min.x, g.min.y, g.max.x, g.max.y}, {g.clip.x, g.clip.y, g.clip.z, g.clip.w});
}
bool overlaps(const Rect& a, const Rect& b) {
  const Rect both = intersect(a, b);
  return both.width() > 0 && both.height() > 0;
}

struct LongTrackNameFrames : test::WindowFrames {
  HeaderCardLayout card(size_t t) const { return header_card_layout(app->timeline_rect.min_x, row_top(view(), t)); }
  Point card_body(size_t t) const { return {card(t).card.min_x + 60, card(t).card.min_y + 50}; }
};

// Limits in milliseconds of thread CPU time, far from both the spread and the faults. A frame
// here costs about 0.5 ms (under 1 ms while CTest runs 8 at a time beside builds), except the
// first of the volume drag, which pushes the undo snapshot: a copy of the project with both
// names, 120 MB, about 11 ms alone and 8 to 35 ms under that load, since the copy waits on the
// memory all cores share. A copy of the name in every frame makes the median frame about 50 ms;
// measuring the whole name's width costs 150 to 280 ms in any one frame. One frame's cost is a
// figure of bench/long_name_bench.cpp.
constexpr double MOST_MEDIAN_FRAME_MS = 10;
constexpr double MOST_WORST_FRAME_MS = 80;

TEST_F(LongTrackNameFrames, ASixtyMegabyteNameIsNeitherCopiedNorMeasuredWholeInAFrame) {
  // The track and its clip both carry the name, as a project file may give them.
  Project p = demo_project(44100.0f);
  p.tracks[0].name = test::long_name(60u << 20);
  p.tracks[0].clips[0].name = p.tracks[0].name;
  const std::string whole = p.tracks[0].name;
  app = test::make_test_app(std::move(p));
  ASSERT_EQ(app->current_track, 0u);
  ASSERT_TRUE(app->selection.has_clip);  // the piano roll shows that clip

  std::vector<double> costs;
  const auto measured = [&](const std::function<void()>& f) {
    const double t0 = thread_cpu_ms();
    f();
    costs.push_back(thread_cpu_ms() - t0);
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
  ASSERT_TRUE(dragged_track(*app));
  measured([&] { pointer(from.x, from.y + 30, false); });  // released in its own gap: no move
  // The card's volume slider dragged: each frame publishes the song to the engine.
  const Rect volume = card(0).volume;
  const float vy = (volume.min_y + volume.max_y) / 2;
  for (const float dx : {5.0f, 15.0f, 25.0f, 35.0f})
    measured([&] { pointer(volume.min_x + dx, vy, true); });
  measured([&] { pointer(volume.min_x + 35, vy, false); });
  EXPECT_NE(app->project.tracks[0].volume, 0.8f);  // the drag reached the track
  std::sort(costs.begin(), costs.end());
  const double median = costs[costs.size() / 2], worst = costs.back();
  RecordProperty("median_frame_cpu_ms", std::to_string(median));
  RecordProperty("worst_frame_cpu_ms", std::to_string(worst));
  EXPECT_LT(median, MOST_MEDIAN_FRAME_MS) << "the median of " << costs.size() << " frames, in ms of thread CPU time";
  EXPECT_LT(worst, MOST_WORST_FRAME_MS) << "the costliest of " << costs.size() << " frames, in ms of thread CPU time";
  EXPECT_EQ(app->project.tracks[0].name, whole);  // shown in part, kept whole
}

TEST_F(LongTrackNameFrames, ANameRunsOnlyUpToTheCardsButtonsAndInsideTheGhost) {
  // Sixty characters drawn nowhere else on the window.
  std::string name;
  for (int i = 0; i < 60; ++i) name += "\u00c6";
  app->project.tracks[0].name = name;
  frame();
  const auto each_list = [](const std::function<void(const ImDrawList&)>& f) {
    const ImDrawData& d = *ImGui::GetDrawData();
    for (int l = 0; l < d.CmdListsCount; ++l) f(*d.CmdLists[l]);
  };

  const HeaderCardLayout l = card(0);
  float reached = -1e9f;
  each_list([&](const ImDrawList& list) {
    for (const test::GlyphQuad& g : test::drawn_glyphs(list, 0x00C6)) {
      const Rect shown = shown_part(g);
      if (shown.empty()) continue;
      reached = std::max(reached, shown.max_x);
      for (const Rect& button : {l.mute, l.solo, l.remove})
        EXPECT_FALSE(overlaps(shown, button)) << "a name glyph shows at " << shown.min_x << ".." << shown.max_x
                                              << " over a button at " << button.min_x << ".." << button.max_x;
    }
  });
  // Unshortened: the name runs on to a few points short of "M", with no ellipsis.
  EXPECT_GT(reached, l.mute.min_x - 8);
  each_list([&](const ImDrawList& list) {
    for (const test::GlyphQuad& g : test::drawn_glyphs(list, 0x2026))
      EXPECT_FALSE(l.card.contains(g.min.x, g.min.y)) << "an ellipsis on the card";
  });

  const Point from = card_body(0);
  pointer(from.x, from.y, false);
  for (const float dy : {0.0f, 10.0f, 20.0f, 30.0f}) pointer(from.x, from.y + dy, true);
  const float gx = from.x + 14;  // the ghost's body: 190 points from the pointer's x + 14
  const std::vector<test::GlyphQuad> ghost = test::drawn_glyphs(*ImGui::GetForegroundDrawList(), 0x00C6);
  ASSERT_FALSE(ghost.empty());
  float ghost_reached = -1e9f;
  for (const test::GlyphQuad& g : ghost) {
    const Rect shown = shown_part(g);
    if (shown.empty()) continue;
    ghost_reached = std::max(ghost_reached, shown.max_x);
    EXPECT_GE(shown.min_x, gx);
    EXPECT_LE(shown.max_x, gx + 190);
  }
  EXPECT_GT(ghost_reached, gx + 190 - 16);
  pointer(from.x, from.y + 30, false);
}

}  // namespace
}  // namespace quivertane
