/*
 * Drives the app one headless GUI frame at a time to check recording behaviour. During the
 * count-in, a full-window overlay shows the count and keeps asking for repaints, and a click on it
 * cancels the recording without touching the project or starting playback. Once recording runs,
 * each frame sets the recording clip's length from the engine's playhead.
 */
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include "app/update.h"
#include "keyboard/live_notes.h"
#include "record/recording.h"
#include "support/headless_gui.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

struct CountInFrames : testing::Test {
  // Every test in this fixture starts with recording armed, which begins the count-in.
  void SetUp() override { toggle_record(*app); }
  void frame() { gui.frame(step); }
  test::HeadlessGui gui;
  std::unique_ptr<AppState> app = test::make_test_app();
  std::function<void(GuiContext&)> step = [this](GuiContext& ctx) { update_app(*app, ctx); };
};

TEST_F(CountInFrames, TheOverlayCoversTheScreenAndKeepsFramesComing) {
  frame();
  EXPECT_EQ(app->status, "Count-in... 3");
  // The overlay requests another frame so the count keeps updating without input.
  EXPECT_TRUE(gui.repaint->take_due(RepaintScheduler::Clock::now()));
  ImGuiWindow* overlay = ImGui::FindWindowByName("##count_in_overlay");
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->Pos.x, 0);
  EXPECT_EQ(overlay->Pos.y, 0);
  EXPECT_EQ(overlay->Size.x, 1360);
  EXPECT_EQ(overlay->Size.y, 920);
}

TEST_F(CountInFrames, AClickAnywhereCancelsAndStartsNothing) {
  frame();
  const Project before = app->project;
  // The click falls on another panel's area, but the overlay takes it.
  gui.click(800, 200, step);  // over the timeline panel
  EXPECT_EQ(app->status, "Recording cancelled.");
  EXPECT_TRUE(std::holds_alternative<RecordIdle>(app->record));
  EXPECT_EQ(app->project, before);
  // The engine's flag is shared with the audio side, so it is read under the engine mutex.
  std::lock_guard lock(app->audio_output.engine->mutex);
  EXPECT_FALSE(app->audio_output.engine->playing);
}

TEST(RecordingFrames, TheClipGrowsWithThePlayheadAsFramesRun) {
  test::HeadlessGui gui;
  auto app = test::make_test_app();
  // With no count-in, the recording clip starts at once.
  app->count_in = false;
  toggle_record(*app);
  EngineShared& e = *app->audio_output.engine;
  {
    std::lock_guard lock(e.mutex);
    e.position = 2 * 44100 * 60 / 100 * 5 / 2;  // beat 5
  }
  gui.frame([&](GuiContext& ctx) { update_app(*app, ctx); });
  EXPECT_EQ(app->project.tracks[0].clips.back().length, 8.0);
  {
    std::lock_guard lock(e.mutex);
    // Moving the playhead back shrinks the clip, so its length follows the current position rather
    // than only growing.
    e.position = 0;  // a loop wrap
  }
  gui.frame([&](GuiContext& ctx) { update_app(*app, ctx); });
  EXPECT_EQ(app->project.tracks[0].clips.back().length, 4.0);
}

}  // namespace
}  // namespace quivertane
