#include <gtest/gtest.h>

#include <imgui.h>

#include "app/update.h"
#include "platform/frame_skip.h"
#include "support/headless_gui.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

// The application's own frames, laid out headless and judged as the runner judges them.
struct FrameSkip : ::testing::Test {
  test::HeadlessGui gui;
  std::unique_ptr<AppState> app = test::make_test_app();
  PresentedFrame presented;
  float level = 0.0f;  // a meter of the test's own beside the window's panels

  bool frame(bool exposed = false) {
    gui.frame([&](GuiContext& ctx) {
      update_app(*app, ctx);
      if (level > 0.0f)
        ImGui::GetForegroundDrawList()->AddRectFilled({10, 900 - 100 * level}, {16, 900}, IM_COL32(0, 122, 255, 255));
    });
    return presented.needs_present(*ImGui::GetDrawData(), 1360, 920, exposed);
  }
  // Frames until the layout stops moving (windows size themselves over the first frames).
  void settle() {
    for (int i = 0; i < 10 && frame(); ++i) {
    }
  }
};

TEST_F(FrameSkip, UnchangedFramesAreNotPresentedChangedOnesAlways) {
  EXPECT_TRUE(frame());  // the first frame is always presented
  settle();
  EXPECT_FALSE(frame());
  EXPECT_FALSE(frame());
  EXPECT_TRUE(frame(true));  // an expose presents the same picture again
  EXPECT_FALSE(frame());

  // The playhead moves: the transport readout changes.
  {
    std::lock_guard lock(app->audio_output.engine->mutex);
    app->audio_output.engine->position += 44100;
  }
  EXPECT_TRUE(frame());
  EXPECT_FALSE(frame());

  // A falling level changes its bar every frame, by less than a pixel at the end.
  level = 0.5f;
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(frame()) << i;
    level *= 0.88f;
  }
  level = 0.0f;
  EXPECT_TRUE(frame());  // the bar is gone
  EXPECT_FALSE(frame());

  // Hovering the File menu lights it up; leaving puts it back.
  ImGui::GetIO().MousePos = ImVec2(28, 14);
  EXPECT_TRUE(frame());
  settle();
  EXPECT_FALSE(frame());
  ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  EXPECT_TRUE(frame());
  settle();
  EXPECT_FALSE(frame());
}

}  // namespace
}  // namespace quivertane
