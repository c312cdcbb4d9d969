#pragma once
// A fixture for frame tests of the whole window: 1360 x 920 on the demo song (Grand Piano,
// Synth Bass, Reggaeton Kit), driven frame by frame with the pointer.
#include <gtest/gtest.h>

#include <memory>

#include <imgui.h>

#include "app/update.h"
#include "arrangement/timeline_geometry.h"
#include "support/headless_gui.h"
#include "support/test_app.h"

namespace quivertane::test {

struct WindowFrames : ::testing::Test {
  HeadlessGui gui;
  std::unique_ptr<AppState> app = make_test_app();

  void SetUp() override { settle(); }
  // Two frames: the panels settle on their content heights.
  void settle() {
    frame();
    frame();
  }
  void frame() { gui.frame([&](GuiContext& ctx) { update_app(*app, ctx); }); }
  // One frame with the pointer at (x, y) and `button` down or up.
  void pointer(float x, float y, bool down, int button = 0) {
    ImGui::GetIO().MousePos = ImVec2(x, y);
    ImGui::GetIO().MouseDown[button] = down;
    frame();
  }
  void click(float x, float y, int button = 0) {
    pointer(x, y, false, button);
    pointer(x, y, true, button);
    pointer(x, y, false, button);
  }
  // The timeline's view as it was last drawn.
  TimelineView view() const {
    return {app->lane_origin.min_x, app->lane_origin.min_y, app->timeline_scroll, app->px_per_beat,
            app->timeline_vscroll};
  }
};

}  // namespace quivertane::test
