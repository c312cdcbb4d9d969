/*
 * Tests the transport bar's pure helpers first: the position readout, tempo clamping, and the
 * metronome button's look and settings. It then drives whole headless ImGui frames through
 * update_app to click, type into and right-click the bar's controls. The engine's playhead is
 * written under the engine mutex and seen by the app only after read_engine_state, as in a real
 * frame. Frame tests locate a control by sweeping the pointer across the transport panel until
 * ImGui reports that control's ID as hovered, so each lookup renders many frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <imgui_internal.h>

#include "app/frame_steps.h"
#include "app/update.h"
#include "chrome/transport_bar.h"
#include "edit/loop.h"
#include "metronome/metronome_menu.h"
#include "record/recording.h"
#include "support/headless_gui.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Puts the engine's playhead on `beat` at the project's tempo and reads it back as a frame does.
void place_playhead(AppState& app, double beat) {
  {
    std::lock_guard lock(app.audio_output.engine->mutex);
    // Converts beats to samples with the project's tempo and rate, truncating toward zero. For
    // example, beat 8 at 100 bpm and 44100 Hz is 8 * 0.6 * 44100 = 211680.
    app.audio_output.engine->position =
        static_cast<uint64_t>(beat * 60.0 / app.project.bpm * app.project.sample_rate);
  }
  read_engine_state(app);
}

TEST(TransportReadout, CountsBarsBeatsAndSixteenthsFromOne) {
  const struct {
    double beat;
    const char* text;
  } cases[] = {
      {0, "1.1.1"},        {5.75, "2.2.4"},   {8, "3.1.1"},         {3.99, "1.4.4"},
      {4.25, "2.1.2"},     {-3, "1.1.1"},     {NaN, "1.1.1"},       {1e12, "4294967296.1.1"},
      {INF, "4294967296.1.1"},
  };
  for (const auto& c : cases) EXPECT_EQ(position_text(c.beat), c.text) << c.beat;
}

TEST(TransportTempo, TheFieldKeepsItsRange) {
  const struct {
    double typed, bpm;
  } cases[] = {{300, 240}, {10, 40}, {120, 120}, {40, 40}, {240, 240}, {120.5, 120.5}, {-INF, 40}, {NaN, 100}};
  for (const auto& c : cases) EXPECT_EQ(clamp_tempo(c.typed, 100), c.bpm) << c.typed;
}

TEST(TransportTempo, ANewTempoKeepsThePlayheadOnItsBeatWithoutAnUndoStep) {
  auto app = test::make_test_app();
  place_playhead(*app, 8);
  ASSERT_EQ(position_text(app->playhead), "3.1.1");
  // The test app starts at 100 bpm, where beat 8 is sample 211680. The new tempo must rescale the
  // engine position to 176400 so that reading it back still gives beat 8.
  change_tempo(*app, 120);
  EXPECT_EQ(app->project.bpm, 120);
  EXPECT_TRUE(app->undo_stack.empty());
  {
    std::lock_guard lock(app->audio_output.engine->mutex);
    EXPECT_EQ(app->audio_output.engine->project->bpm, 120);
    EXPECT_EQ(app->audio_output.engine->position, 176400u);  // beat 8 at 120 bpm, 44100 Hz
  }
  read_engine_state(*app);
  EXPECT_DOUBLE_EQ(app->playhead, 8);
  EXPECT_EQ(position_text(app->playhead), "3.1.1");
  change_tempo(*app, 300);
  EXPECT_EQ(app->project.bpm, 240);
}

TEST(TransportRewind, GoesToBeatZeroAndScrollsTheTimelineToItsStart) {
  // Rewinding must not change whether the engine is playing, so both states are checked.
  for (bool playing : {true, false}) {
    auto app = test::make_test_app();
    place_playhead(*app, 13);
    app->audio_output.engine->playing = playing;
    app->timeline_scroll = 12;
    rewind(*app);
    read_engine_state(*app);
    EXPECT_EQ(app->playhead, 0);
    EXPECT_EQ(app->playing, playing);
    EXPECT_EQ(app->timeline_scroll, 0);
  }
}

TEST(TransportRecord, TheButtonLightsFromTheCountInOn) {
  auto app = test::make_test_app();
  EXPECT_FALSE(record_button_lit(app->record));
  toggle_record(*app);
  ASSERT_TRUE(std::holds_alternative<RecordCountIn>(app->record));
  EXPECT_TRUE(record_button_lit(app->record));
  // Leaving the count-in for recording must keep the button lit, not just entering the count-in.
  start_recording(*app, 0);
  ASSERT_TRUE(std::holds_alternative<RecordRecording>(app->record));
  EXPECT_TRUE(record_button_lit(app->record));
}

// Builds an enabled metronome with the given bar length and accent; every other field keeps its
// default.
MetronomeControl metronome_on(uint32_t beats_per_bar, bool accent) {
  MetronomeControl m;
  m.enabled = true;
  m.beats_per_bar = beats_per_bar;
  m.accent = accent;
  return m;
}

TEST(MetronomeButton, TheFlashIsYellowOnEachAccentedDownbeat) {
  const MetronomeControl m = metronome_on(3, true);
  for (int beat = 0; beat < 9; ++beat) {
    // The 0.1 offset lands each beat inside its flash window, so the flash is on for all nine
    // beats.
    const MetronomeButtonLook look = metronome_button_look(m, true, beat + 0.1, false);
    ASSERT_TRUE(look.flash);
    EXPECT_EQ(look.flash_color, beat % 3 == 0 ? ACCENT_YELLOW : WHITE) << beat;
  }
  // No accent: always white; 0 beats per bar counts as 1: every beat is a downbeat.
  EXPECT_EQ(metronome_button_look(metronome_on(3, false), true, 3, false).flash_color, WHITE);
  EXPECT_EQ(metronome_button_look(metronome_on(0, true), true, 7, false).flash_color, ACCENT_YELLOW);
}

TEST(MetronomeButton, PendulumSwingsAndFlashFadesWithinAFifthOfABeat) {
  const MetronomeControl m = metronome_on(4, true);
  const struct {
    double beat;
    float angle, opacity;
  } cases[] = {{0, 0, 1}, {0.1, 0.55f * std::sin(0.1f * 3.14159265f), 0.5f}, {0.5, 0.55f, 0},
               {1.5, -0.55f, 0}, {2.04, 0.55f * std::sin(0.04f * 3.14159265f), 0.8f}, {-0.5, -0.55f, 0}};
  for (const auto& c : cases) {
    const MetronomeButtonLook look = metronome_button_look(m, true, c.beat, false);
    EXPECT_NEAR(look.pendulum_angle, c.angle, 1e-5) << c.beat;
    EXPECT_NEAR(look.flash_opacity, c.opacity, 1e-5) << c.beat;
    EXPECT_EQ(look.background, ACCENT);
    EXPECT_EQ(look.ink, WHITE);
  }
}

TEST(MetronomeButton, StoppedOffOrWithoutAStreamItHangsStill) {
  MetronomeControl m = metronome_on(4, true);
  // Not running means no swing and no flash, even at a half beat where a running pendulum would be
  // at its peak.
  MetronomeButtonLook stopped = metronome_button_look(m, false, 0.5, false);
  EXPECT_EQ(stopped.pendulum_angle, 0);
  EXPECT_FALSE(stopped.flash);
  EXPECT_EQ(stopped.background, ACCENT);  // on, just not running
  // Any error string counts as having no stream: the button turns grey and ignores the beat.
  m.error = "no device";
  for (bool hovered : {false, true}) {
    const MetronomeButtonLook look = metronome_button_look(m, true, 0.5, hovered);
    EXPECT_FALSE(look.flash);
    EXPECT_EQ(look.pendulum_angle, 0);
    EXPECT_EQ(look.background, hovered ? METRONOME_HOVER : METRONOME_REST);
    EXPECT_EQ(look.ink, TEXT_GREY);
  }
}

TEST(MetronomeButton, AClickSwitchesAndResyncsOnlyWithAStream) {
  MetronomeControl m;
  // A default control has no error, so the tooltip advertises the options menu.
  EXPECT_EQ(metronome_tooltip(m), "Metronome (M) - right-click for options");
  click_metronome(m);
  EXPECT_TRUE(m.enabled);
  EXPECT_TRUE(m.force_resync);
  m.force_resync = false;
  click_metronome(m);
  EXPECT_FALSE(m.enabled);
  EXPECT_TRUE(m.force_resync);
  MetronomeControl broken;
  broken.error = "no output device";
  // With an error, clicking changes neither the switch nor the resync flag.
  click_metronome(broken);
  EXPECT_FALSE(broken.enabled);
  EXPECT_FALSE(broken.force_resync);
  EXPECT_EQ(metronome_tooltip(broken), "Metronome unavailable: no output device");
}

TEST(MetronomeMenu, LatencyIsClampedAndOnlyItsChangeForcesAResync) {
  const struct {
    float set, kept;
    bool forced;
  } cases[] = {{100, 80, true}, {-100, -80, true}, {12.5f, 12.5f, true}, {0, 0, false}, {NAN, 0, false}};
  for (const auto& c : cases) {
    MetronomeControl m;
    set_metronome_latency(m, c.set);
    EXPECT_EQ(m.latency_ms, c.kept) << c.set;
    EXPECT_EQ(m.force_resync, c.forced) << c.set;
  }
  MetronomeControl m;
  // NaN is ignored and out-of-range values clamp to 0..1, so only the last valid value, 0.3,
  // remains. Volume changes never force a resync.
  for (float v : {1.5f, -0.2f, NAN, 0.3f}) set_metronome_volume(m, v);
  EXPECT_EQ(m.volume, 0.3f);
  set_metronome_volume(m, 1.5f);
  EXPECT_EQ(m.volume, 1.0f);
  set_metronome_volume(m, -0.2f);
  EXPECT_EQ(m.volume, 0.0f);
  EXPECT_FALSE(m.force_resync);
}

// Whole frames of the application, with the controls of the bar found by pointing at them.
struct TransportFrames : testing::Test {
  void SetUp() override {
    frame();
    frame();  // the panel takes its content's height from the previous frame
  }
  void frame() { gui.frame(step); }
  ImGuiWindow* panel() { return ImGui::FindWindowByName("##transport_panel"); }
  // The pointer position over the control `id` of the bar's row.
  ImVec2 find(const char* id) {
    ImGuiWindow* w = panel();
    const ImGuiID want = ImHashStr(id, 0, w->ID);
    // Row middle: the 10-point top margin plus half of the 32-point row.
    const float y = w->Pos.y + 10 + 16;  // the middle of the 32-point row below the top margin
    // A 3-point step is finer than any control on the bar, so none can be skipped.
    for (float x = w->Pos.x; x < w->Pos.x + w->Size.x; x += 3) {
      ImGui::GetIO().MousePos = ImVec2(x, y);
      frame();
      if (GImGui->HoveredId == want) return ImVec2(x, y);
    }
    ADD_FAILURE() << "no control " << id;
    return ImVec2(-1, -1);
  }
  // Right-clicks the metronome button; the options popup, once it has drawn its rows.
  ImGuiWindow* open_metronome_options() {
    // find leaves the pointer resting on the button, and the right button is pressed there.
    find("##metronome");
    ImGuiIO& io = ImGui::GetIO();
    io.MouseDown[1] = true;
    frame();
    io.MouseDown[1] = false;
    frame();  // released: the popup opens
    frame();  // and draws its rows
    return GImGui->OpenPopupStack.Size == 1 ? GImGui->OpenPopupStack[0].Window : nullptr;
  }
  void click(const char* id) {
    const ImVec2 p = find(id);
    gui.click(p.x, p.y, step);
  }
  test::HeadlessGui gui;
  std::unique_ptr<AppState> app = test::make_test_app();
  std::function<void(GuiContext&)> step = [this](GuiContext& ctx) { update_app(*app, ctx); };
};

TEST_F(TransportFrames, TheBarFillsOneRowOfTheTransportPanel) {
  ASSERT_NE(panel(), nullptr);
  // One 32-point row plus the 10-point margins above and below it.
  EXPECT_EQ(panel()->Size.y, 32 + 10 + 10);
  // Every control is there, from the left to the right end.
  float last = 0;
  for (const char* id : {"##rewind", "##play", "##record", "##tempo", "##metronome", "##loop", "Save",
                         "Export", "##help"}) {
    const float x = find(id).x;
    EXPECT_GT(x, last) << id;
    last = x;
  }
  // The right end is 1360 minus the 18-point margin and the 30-point help button, so help must lie
  // past it.
  EXPECT_GT(last, 1360 - 18 - 30);  // the help button ends the row at the right margin
}

TEST_F(TransportFrames, PlayLoopMetronomeAndHelpActInTheirFrame) {
  click("##play");
  EXPECT_TRUE(app->audio_output.engine->playing);
  click("##loop");
  EXPECT_TRUE(load_loop_state(gui.ctx).enabled);
  EXPECT_EQ(app->status, "Loop on (bars 1-2).");
  click("##metronome");
  EXPECT_TRUE(app->metronome.enabled);
  click("##rewind");
  read_engine_state(*app);
  EXPECT_EQ(app->playhead, 0);
  // Play was clicked first, so rewinding keeps the transport playing.
  EXPECT_TRUE(app->playing);
  click("##help");
  EXPECT_TRUE(app->help_open);
}

TEST_F(TransportFrames, ATypedTempoIsClampedAndTakesEffectOnlyWhenConfirmed) {
  ImGuiIO& io = ImGui::GetIO();
  // Enter and Escape are mapped to indices 300 and 301, which the lambda then presses through
  // KeysDown.
  io.KeyMap[ImGuiKey_Enter] = 300;
  io.KeyMap[ImGuiKey_Escape] = 301;
  // Ctrl+click turns the field into a text field; what it held is selected, so typing replaces it.
  auto type_and_press = [&](const char* text, int key) {
    const ImVec2 p = find("##tempo");
    io.KeyCtrl = true;
    gui.click(p.x, p.y, step);
    io.KeyCtrl = false;
    for (const char* c = text; *c; ++c) {
      io.AddInputCharacter(*c);
      frame();
    }
    EXPECT_EQ(app->project.bpm, 100) << text << ": nothing changes while typing";
    io.KeysDown[key] = true;
    frame();
    io.KeysDown[key] = false;
    frame();
  };
  place_playhead(*app, 8);
  // Enter confirms 300, which clamps to 240 in both the app and the engine, and the playhead stays
  // on beat 8.
  type_and_press("300", 300);
  EXPECT_EQ(app->project.bpm, 240);
  EXPECT_EQ(app->audio_output.engine->project->bpm, 240);
  read_engine_state(*app);
  EXPECT_DOUBLE_EQ(app->playhead, 8);
  // The tempo is reset in the app so that each case starts again from 100.
  app->project.bpm = 100;
  type_and_press("10", 300);
  EXPECT_EQ(app->project.bpm, 40);
  app->project.bpm = 100;
  // Escape drops the typed 150, and no case may push an undo step.
  type_and_press("150", 301);  // Escape
  EXPECT_EQ(app->project.bpm, 100);
  EXPECT_TRUE(app->undo_stack.empty());
}

TEST_F(TransportFrames, TheExportMenuOpensBelowItsButtonInsideTheWindow) {
  click("Export");
  // The click must schedule a repaint, so the menu appears in the very next frame.
  EXPECT_TRUE(gui.repaint->take_due(RepaintScheduler::Clock::now()));  // the frame that shows it
  frame();
  ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
  ImGuiWindow* menu = GImGui->OpenPopupStack[0].Window;
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->Active);
  // The menu must end no further right than the start of the help button, at 1360 - 18 - 30.
  EXPECT_LE(menu->Pos.x + menu->Size.x, 1360 - 18 - 30);  // ends at the button, left of help
  EXPECT_GE(menu->Pos.y, panel()->Pos.y + 10);
}

TEST_F(TransportFrames, ARightClickOnTheMetronomeOpensItsOptionsAlsoWithoutAStream) {
  app->metronome.error = "no output device";
  ImGuiWindow* popup = open_metronome_options();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->Active);
  EXPECT_GT(popup->ContentSize.y, 4 * ImGui::GetFrameHeight());  // title and four rows
  const ImVec2 p = ImGui::GetIO().MousePos;
  // The pointer is still over the metronome button, yet this click must only close the popup and
  // must not toggle the metronome.
  gui.click(p.x, p.y, step);  // a left click closes the popup and does nothing else
  EXPECT_FALSE(app->metronome.enabled);
  EXPECT_FALSE(app->metronome.force_resync);
}

TEST_F(TransportFrames, ThePopupSetsBeatsPerBarAndALatencyChangeForcesAResync) {
  ImGuiWindow* popup = open_metronome_options();
  ASSERT_NE(popup, nullptr);
  ImGuiIO& io = ImGui::GetIO();
  // Points down the popup at `x` until the item `id` is under the pointer.
  auto find_in_popup = [&](const char* id, float x) {
    const ImGuiID want = ImHashStr(id, 0, popup->ID);
    for (float y = popup->Pos.y; y < popup->Pos.y + popup->Size.y; y += 2) {
      io.MousePos = ImVec2(x, y);
      frame();
      if (GImGui->HoveredId == want) return ImVec2(x, y);
    }
    ADD_FAILURE() << "no popup item " << id;
    return ImVec2(-1, -1);
  };
  const ImGuiStyle& style = ImGui::GetStyle();
  // This x aims at the middle of the "3" choice, assuming it follows the label and a "2" choice,
  // each one item spacing apart.
  const float three_x = popup->Pos.x + style.WindowPadding.x + ImGui::CalcTextSize("Beats per bar").x +
                        style.ItemSpacing.x * 2 + ImGui::CalcTextSize("2").x + ImGui::CalcTextSize("3").x / 2;
  const ImVec2 three = find_in_popup("3", three_x);
  gui.click(three.x, three.y, step);
  EXPECT_EQ(app->metronome.beats_per_bar, 3u);
  // Changing the beats per bar does not force a resync, and the popup stays open.
  EXPECT_FALSE(app->metronome.force_resync);
  ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);  // still open for the next setting
  const ImVec2 latency = find_in_popup("Latency (ms)", popup->Pos.x + style.WindowPadding.x + 12);
  // Clicking 12 points into a -80..80 slider sets a value well below -60, and that latency change
  // forces a resync.
  gui.click(latency.x, latency.y, step);  // near the slider's left end
  EXPECT_LT(app->metronome.latency_ms, -60);
  EXPECT_TRUE(app->metronome.force_resync);
}

}  // namespace
}  // namespace quivertane
