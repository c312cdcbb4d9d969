// The fills painted only where they stay in view (the timeline's white under its rows and
// cards, the keyboard's white under its keys) give the window the pixels they give painted
// whole: the frame drawn both ways, pixel by pixel as a renderer shows it.
#include <gtest/gtest.h>

#include <sstream>

#include "support/draw_checks.h"
#include "support/hundred_tracks.h"
#include "support/window_frames.h"
#include "widgets/paint_uncovered.h"

namespace quivertane {
namespace {

struct FillsInView : test::WindowFrames {
  int width = 1360, height = 920;

  std::vector<test::Rgb8> picture(bool whole) {
    g_paint_fills_whole = whole;
    frame();
    g_paint_fills_whole = false;
    return test::FramePixels(*ImGui::GetDrawData()).picture(width, height);
  }
  // The pixels that differ, the first few of them written out.
  std::string differences() {
    settle();
    const std::vector<test::Rgb8> whole = picture(true), parts = picture(false);
    std::ostringstream s;
    int n = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
      if (whole[i] == parts[i]) continue;
      if (++n <= 5) s << "(" << i % width << ", " << i / width << "): " << parts[i] << " for " << whole[i] << "\n";
    }
    if (n > 0) s << n << " pixels differ";
    return s.str();
  }
};

TEST_F(FillsInView, TheWindowShowsThePixelsOfEveryFillPaintedWhole) {
  EXPECT_EQ(differences(), "") << "the demo song";

  // Rows cut at the lanes' edges, the current row and card (tints) between solid ones, a held
  // white key (a tint) and a held black one, the pointer on a card.
  app->project = test::hundred_tracks();
  app->current_track = 41;
  app->timeline_vscroll = 40 * ROW_HEIGHT + 37.5f;
  app->held_keys = {48, 50, 49};
  ImGui::GetIO().MousePos = ImVec2(app->lane_origin.min_x - 100, app->lane_origin.min_y + 150);
  EXPECT_EQ(differences(), "") << "a hundred tracks, scrolled";

  // No tracks at all, in the smallest window.
  app->project.tracks.clear();
  app->held_keys.clear();
  width = 1000;
  height = 720;
  gui.set_display(1000, 720);
  EXPECT_EQ(differences(), "") << "no tracks, the smallest window";
}

}  // namespace
}  // namespace quivertane
