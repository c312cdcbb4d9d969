/*
 * Runs update_app inside a headless toolkit frame and checks behaviour at frame level: when
 * another frame is scheduled, how loop and undo-gesture state kept in the toolkit's temp storage
 * reach the engine and undo, file drops, the help window and the panel layout. The UpdateTest
 * fixture pairs a HeadlessGui with a test app; frame() runs one full update, and repaint_due()
 * asks the GUI's repaint scheduler whether a frame is due now. Clicks go through gui.click with
 * the same update step, so they hit the real layout code.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <imgui_internal.h>

#include "app/update.h"
#include "audio_io/wav_writer.h"
#include "chrome/panel_layout.h"
#include "edit/loop.h"
#include "edit/gesture.h"
#include "edit/undo.h"
#include "support/headless_gui.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

using Clock = RepaintScheduler::Clock;

struct UpdateTest : ::testing::Test {
  test::HeadlessGui gui;
  std::unique_ptr<AppState> app = test::make_test_app();
  void frame() { gui.frame([&](GuiContext& ctx) { update_app(*app, ctx); }); }
  bool repaint_due() { return gui.repaint->take_due(Clock::now()); }
};

TEST_F(UpdateTest, AnIdleFrameAsksForNoOtherFrame) {
  frame();
  EXPECT_FALSE(repaint_due());
  EXPECT_FALSE(gui.repaint->wait_time(Clock::now()).has_value());  // sleep until input
  frame();
  // Two idle frames make no repaint request at all.
  EXPECT_EQ(gui.repaint->request_count(), 0u);
}

TEST_F(UpdateTest, LevelsHeldKeysAndPlayingKeepFramesComing) {
  FakeAudioHost host;  // levels and the playhead move only on a stream
  test::attach_engine_stream(*app, host);
  // A level of 0.002 does not ask for another frame while 0.0021 in another slot does; held keys
  // and playback each ask for one too.
  app->audio_output.engine->renderer.levels = {0.002f, 0.0f, 0.0f};
  frame();
  EXPECT_FALSE(repaint_due());
  app->audio_output.engine->renderer.levels = {0.0f, 0.0021f, 0.0f};
  frame();
  EXPECT_TRUE(repaint_due());
  app->audio_output.engine->renderer.levels.clear();
  app->held_keys.insert(48);
  frame();
  EXPECT_TRUE(repaint_due());
  app->held_keys.clear();
  app->audio_output.engine->playing = true;
  frame();
  EXPECT_TRUE(repaint_due());
}

TEST_F(UpdateTest, WithTheMcpServerAFrameComesWithin60Ms) {
  auto [tx, rx] = make_channel<ToolRequest>();
  // A request receiver in the state makes the frame schedule a follow-up within 60 ms.
  app->mcp_requests = std::make_shared<Receiver<ToolRequest>>(std::move(rx));
  const auto before = Clock::now();
  frame();
  const auto now = Clock::now();
  const auto wait = gui.repaint->wait_time(now);
  ASSERT_TRUE(wait.has_value());
  EXPECT_LE(*wait, std::chrono::milliseconds(60));
  // A later frame, not an immediate one; a frame slower than 60 ms (a busy machine) is due at once.
  if (now - before < std::chrono::milliseconds(60)) {
    EXPECT_GT(*wait, std::chrono::milliseconds(0));
  }
}

TEST_F(UpdateTest, AnInstrumentDragKeepsFramesComing) {
  // A drag in progress keeps frames coming even with no other input.
  app->dragged_instrument = 4;
  frame();
  EXPECT_TRUE(repaint_due());
}

TEST_F(UpdateTest, ReleasingThePointerEndsTheUndoGestureWhileTheBottomPanelShows) {
  // The temp flag marks an undo gesture in progress; it is cleared only once the pointer is up and
  // the bottom panel is shown.
  gui.ctx.temp.set(UNDO_GESTURE_ID, true);
  ImGui::GetIO().MouseDown[0] = true;
  frame();
  EXPECT_TRUE(gui.ctx.temp.get<bool>(UNDO_GESTURE_ID).has_value());  // still dragging
  ImGui::GetIO().MouseDown[0] = false;
  app->show_detail = false;
  frame();
  EXPECT_TRUE(gui.ctx.temp.get<bool>(UNDO_GESTURE_ID).has_value());  // panel hidden: kept
  app->show_detail = true;
  frame();
  EXPECT_FALSE(gui.ctx.temp.get<bool>(UNDO_GESTURE_ID).has_value());
}

TEST_F(UpdateTest, TheLoopStateReachesTheEngineEveryFrame) {
  // At 120 bpm a beat lasts 0.5 s, so at 44100 Hz beats 2 and 6 become samples 44100 and 132300.
  app->project.bpm = 120;
  LoopState loop = load_loop_state(gui.ctx);
  loop.enabled = true;
  loop.start = 2;
  loop.end = 6;
  store_loop_state(gui.ctx, loop);
  frame();
  EXPECT_EQ(app->audio_output.engine->loop_samples, (std::pair<uint64_t, uint64_t>{44100, 132300}));
  loop.enabled = false;
  store_loop_state(gui.ctx, loop);
  frame();
  EXPECT_FALSE(app->audio_output.engine->loop_samples.has_value());
}

TEST_F(UpdateTest, OnlyTheFirstDroppedFileIsImported) {
  // The process id keeps separate test runs from sharing the directory.
  const auto dir = std::filesystem::temp_directory_path() / ("quivertane-drop-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // 4410 samples make 0.1 s of a constant 0.25 signal at 44100 Hz.
  const std::vector<float> tone(4410, 0.25f);
  ASSERT_TRUE(write_wav(dir / "first.wav", tone, 44100).ok());
  ASSERT_TRUE(write_wav(dir / "second.wav", tone, 44100).ok());
  // The default-constructed first entry is passed over, and of the two files only first.wav is
  // imported.
  gui.ctx.input.dropped = {DroppedFile{}, DroppedFile{dir / "first.wav"}, DroppedFile{dir / "second.wav"}};
  frame();
  // Removed right after the frame, since the import has read the file by then.
  std::filesystem::remove_all(dir);
  ASSERT_EQ(app->project.tracks.size(), 4u);
  EXPECT_EQ(app->project.tracks.back().name, "first");
  EXPECT_EQ(app->status, "Imported first");
  frame();  // the drop belonged to one frame only
  EXPECT_EQ(app->project.tracks.size(), 4u);
}

TEST_F(UpdateTest, HelpWindowCloseButtonClearsTheFlag) {
  app->help_open = true;
  frame();
  ImGuiWindow* w = ImGui::FindWindowByName("Quivertane Help");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Size.x, 520);
  EXPECT_EQ(w->Size.y, 420);
  // The close button sits at the right end of the title bar.
  const ImRect title = w->TitleBarRect();
  const float fs = ImGui::GetFontSize();
  // The title bar's right edge, less the frame padding and half a font size, lands in the middle
  // of the close button.
  const float x = title.Max.x - ImGui::GetStyle().FramePadding.x - fs * 0.5f;
  gui.click(x, title.GetCenter().y, [&](GuiContext& ctx) { update_app(*app, ctx); });
  EXPECT_FALSE(app->help_open);
}

TEST_F(UpdateTest, HideAndShowRoundTripOfTheThreeOptionalPanels) {
  auto step = [&](GuiContext& ctx) { update_app(*app, ctx); };
  frame();
  frame();  // the top panels take their contents' heights from the frame before
  // The layout as the frame lays it out, with the top bars as tall as they were measured.
  auto layout = [&](PanelSwitches shown) {
    // The display size must match the one the frame lays out, and the menu and transport heights
    // are read back from temp storage, so these rects match what was drawn.
    return layout_panels(1360, 920, shown, gui.ctx.temp.get_or(widget_id("panel.menu.content_height"), 0.0f),
                         gui.ctx.temp.get_or(widget_id("panel.transport.content_height"), 0.0f));
  };
  // All three panels shown, as the test app starts.
  PanelLayout l = layout({});
  auto centre = [](const Rect& r) { return ImVec2((r.min_x + r.max_x) / 2, (r.min_y + r.max_y) / 2); };

  ImVec2 c = centre(browser_hide_button(l.browser));
  gui.click(c.x, c.y, step);
  EXPECT_FALSE(app->show_browser);
  EXPECT_TRUE(app->show_detail && app->show_keyboard);
  frame();  // the strip takes the browser's place from this frame on

  l = layout({false, true, true});
  c = centre(bottom_hide_button(l.bottom));
  gui.click(c.x, c.y, step);
  EXPECT_FALSE(app->show_detail);
  frame();

  l = layout({false, false, true});
  c = centre(keyboard_hide_button(l.keyboard));
  gui.click(c.x, c.y, step);
  EXPECT_FALSE(app->show_keyboard);
  frame();

  // Everything hidden: show them again from their strips.
  l = layout({false, false, false});
  c = centre(strip_show_button(l.browser, PanelKind::BrowserStrip));
  gui.click(c.x, c.y, step);
  EXPECT_TRUE(app->show_browser);
  frame();

  l = layout({true, false, false});
  c = centre(strip_show_button(l.keyboard, PanelKind::KeyboardStrip));
  gui.click(c.x, c.y, step);
  EXPECT_TRUE(app->show_keyboard);
  frame();

  // The strip's label works like its glyph.
  l = layout({true, false, true});
  const Rect glyph = strip_show_button(l.bottom, PanelKind::BottomStrip);
  gui.click(glyph.max_x + 20, (glyph.min_y + glyph.max_y) / 2, step);
  EXPECT_TRUE(app->show_detail);
}

TEST_F(UpdateTest, PanelsLayOutInTheMinimumWindowToo) {
  gui.set_display(1000, 720);
  frame();
  ImGuiWindow* central = ImGui::FindWindowByName("##central_panel");
  ASSERT_NE(central, nullptr);
  // At 1000×720 the central panel starts at x 300 and is 700 wide, so it ends exactly at the
  // window's right edge.
  EXPECT_EQ(central->Pos.x, 300);
  EXPECT_EQ(central->Pos.y, 40);
  EXPECT_EQ(central->Size.x, 700);
  EXPECT_EQ(central->Size.y, 217);
}

}  // namespace
}  // namespace quivertane
