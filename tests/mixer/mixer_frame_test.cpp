#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <imgui_internal.h>

#include "analyzer/spectrum.h"
#include "app/update.h"
#include "edit/command.h"
#include "edit/undo.h"
#include "meters/peak_meter.h"
#include "mixer/knob.h"
#include "support/headless_gui.h"
#include "support/many_tracks.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

using test::window_named;

// The id of a widget `label` inside the scopes `scope` (a strip's index, or a section title).
ImGuiID strip_widget(ImGuiWindow* strips, int strip, const char* label) {
  return ImHashStr(label, 0, ImHashData(&strip, sizeof strip, strips->ID));
}
ImGuiID section_widget(ImGuiWindow* sections, const char* section, const char* label) {
  return ImHashStr(label, 0, ImHashStr(section, 0, sections->ID));
}

struct MixerFrameTest : ::testing::Test {
  test::HeadlessGui gui;
  std::unique_ptr<AppState> app = test::make_test_app();

  void SetUp() override {
    app->bottom_tab = 1;
    frame();
    frame();
  }
  void frame() { gui.frame([&](GuiContext& ctx) { update_app(*app, ctx); }); }
  void pointer(float x, float y, bool down) {
    ImGui::GetIO().MousePos = ImVec2(x, y);
    ImGui::GetIO().MouseDown[0] = down;
    frame();
  }
  // Presses at (x, y), moves `steps` frames by `dy` each with the button down, releases.
  void drag(ImVec2 at, float dy, int steps) {
    pointer(at.x, at.y, false);
    pointer(at.x, at.y, true);
    for (int i = 1; i <= steps; ++i) pointer(at.x, at.y + dy * static_cast<float>(i), true);
    pointer(at.x, at.y + dy * static_cast<float>(steps), false);
    pointer(-1000, -1000, false);
  }
  // The first point down the column at `x` of `w` where `id` is hovered.
  std::optional<ImVec2> find_down(ImGuiWindow* w, float x, ImGuiID id) {
    for (float y = w->Pos.y; y < w->Pos.y + w->Size.y; y += 2) {
      pointer(x, y, false);
      if (GImGui->HoveredId == id) return ImVec2(x, y + 2);
    }
    return std::nullopt;
  }
  // The centre of the index-th knob of a section that starts `section_x` from the left.
  ImVec2 knob_centre(float section_x, int index) {
    ImGuiWindow* s = window_named("##effect_sections");
    return ImVec2(s->Pos.x + section_x + 10 + 52 * static_cast<float>(index) + 25, s->Pos.y + 10 + 18 + 2 + 37);
  }
  void expect_hovers(ImVec2 at, ImGuiID id) {
    pointer(at.x, at.y, false);
    ASSERT_EQ(GImGui->HoveredId, id);
  }
};

TEST_F(MixerFrameTest, LowKnobUpThirtyTwoPixelsSwitchesTheEqualizerOnInOneUndoStep) {
  ImGuiWindow* sections = window_named("##effect_sections");
  ASSERT_TRUE(sections);
  const ImVec2 low = knob_centre(0, 0);
  expect_hovers(low, section_widget(sections, "Equalizer", "Low"));
  EXPECT_EQ(gui.ctx.cursor, CursorKind::ResizeVertical);
  const EffectSettings before = app->project.tracks[0].effect_settings;
  ASSERT_FALSE(before.eq.on);
  const size_t undo_depth = app->undo_stack.size();
  drag(low, -8, 4);
  EXPECT_EQ(app->project.tracks[0].effect_settings.eq.low, 6.0f);
  EXPECT_TRUE(app->project.tracks[0].effect_settings.eq.on);
  EXPECT_EQ(app->audio_output.engine->project->tracks[0].effect_settings.eq.low, 6.0f);  // published
  EXPECT_EQ(app->undo_stack.size(), undo_depth + 1);
  undo(*app);
  EXPECT_EQ(app->project.tracks[0].effect_settings, before);
}

// Every knob of the panel with its section and where its section starts in the row: each
// section is its knobs, 50 px and 2 apart, inside 10 px of margin, and 8 px from the next.
struct PanelKnob {
  const char* section;
  KnobSpec spec;
  int index;
  float section_x;
};
std::vector<PanelKnob> panel_knobs() {
  std::vector<PanelKnob> out;
  float x = 0;
  const auto add = [&](const char* section, const auto& specs) {
    for (size_t i = 0; i < specs.size(); ++i) out.push_back({section, specs[i], static_cast<int>(i), x});
    x += 20 + 52 * static_cast<float>(specs.size()) - 2 + 8;
  };
  add("Equalizer", EQUALIZER_KNOBS);
  add("Compressor", COMPRESSOR_KNOBS);
  add("Reverb", REVERB_KNOBS);
  add("Delay", DELAY_KNOBS);
  return out;
}

// A knob's value in the track's settings, by its section and label.
float& knob_value(EffectSettings& e, const PanelKnob& k) {
  float* const values[] = {&e.eq.low, &e.eq.mid, &e.eq.mid_freq, &e.eq.high,
                           &e.comp.threshold, &e.comp.ratio, &e.comp.attack, &e.comp.release, &e.comp.makeup,
                           &e.reverb.mix, &e.reverb.size, &e.reverb.damp,
                           &e.delay.time, &e.delay.feedback, &e.delay.mix};
  static const std::vector<PanelKnob> all = panel_knobs();
  for (size_t i = 0; i < all.size(); ++i)
    if (std::strcmp(all[i].section, k.section) == 0 && all[i].index == k.index) return *values[i];
  return *values[0];
}

// Each button change reaches the toolkit in a frame of its own, at the place where it happened,
// so the frame of a press may hold the whole move that led the pointer to the knob. A click
// changes no knob, whether the move came in the same frame as the press or in the one before;
// a drag of 40 px up moves a knob by a quarter of its range (Mid freq: times the fourth root
// of 25), one undo step each.
TEST_F(MixerFrameTest, AClickLeavesEveryKnobAndAFortyPixelDragMovesItAQuarter) {
  gui.set_display(2400, 920);  // the whole row of sections in view
  frame();
  frame();
  ImGuiWindow* sections = window_named("##effect_sections");
  ASSERT_TRUE(sections);
  const auto idle = [&](int frames) {
    for (int i = 0; i < frames; ++i) pointer(-1000, -1000, false);
  };
  for (const PanelKnob& k : panel_knobs()) {
    SCOPED_TRACE(k.spec.label);
    const ImVec2 c = knob_centre(k.section_x, k.index);
    expect_hovers(c, section_widget(sections, k.section, k.spec.label));
    EffectSettings& e = app->project.tracks[0].effect_settings;
    const float before = knob_value(e, k);
    size_t depth = app->undo_stack.size();
    drag(c, -8, 5);
    const float want = k.spec.logarithmic ? before * std::pow(25.0f, 0.25f) : before + (k.spec.hi - k.spec.lo) / 4;
    EXPECT_NEAR(knob_value(e, k), want, std::abs(want) * 1e-5f + 1e-5f);
    EXPECT_EQ(app->undo_stack.size(), depth + 1);
    depth = app->undo_stack.size();
    const float dragged = knob_value(e, k);
    idle(30);  // no double click with the drag's release
    pointer(c.x, c.y + 80, false);  // the pointer comes from below the knob ...
    pointer(c.x, c.y, true);        // ... and is pressed where the move ends, in one frame
    pointer(c.x, c.y, false);
    idle(30);
    pointer(c.x, c.y - 60, false);  // from above, the move in the frame before the press
    pointer(c.x, c.y, false);
    pointer(c.x, c.y, true);
    pointer(c.x, c.y, false);
    idle(30);
    EXPECT_EQ(knob_value(e, k), dragged);
    EXPECT_EQ(app->undo_stack.size(), depth);
  }
}

TEST_F(MixerFrameTest, MidFreqUpFortyPixelsMultipliesByTheFourthRootOfTwentyFive) {
  ImGuiWindow* sections = window_named("##effect_sections");
  ASSERT_TRUE(sections);
  const ImVec2 mid_freq = knob_centre(0, 2);
  expect_hovers(mid_freq, section_widget(sections, "Equalizer", "Mid freq"));
  drag(mid_freq, -8, 5);
  EXPECT_NEAR(app->project.tracks[0].effect_settings.eq.mid_freq, 2236.07f, 0.05f);
  // A double-click goes back to 1 kHz; a second one changes nothing and takes no snapshot.
  const size_t depth = app->undo_stack.size();
  for (int i = 0; i < 2; ++i) gui.click(mid_freq.x, mid_freq.y, [&](GuiContext& ctx) { update_app(*app, ctx); });
  EXPECT_NEAR(app->project.tracks[0].effect_settings.eq.mid_freq, 1000.0f, 0.01f);
  EXPECT_EQ(app->undo_stack.size(), depth + 1);
  for (int i = 0; i < 2; ++i) gui.click(mid_freq.x, mid_freq.y, [&](GuiContext& ctx) { update_app(*app, ctx); });
  EXPECT_EQ(app->undo_stack.size(), depth + 1);
}

TEST_F(MixerFrameTest, MuteOnAStripThatIsNotCurrentKeepsALoudVolumeAndTheCurrentTrack) {
  app->current_track = 1;
  app->project.tracks[0].volume = 1.25f;  // as the timeline header allows
  ImGuiWindow* strips = window_named("##mixer_strips");
  ASSERT_TRUE(strips);
  const auto m = find_down(strips, strips->Pos.x + 7 + 3.5f + 10, strip_widget(strips, 0, "M"));
  ASSERT_TRUE(m);
  gui.click(m->x, m->y, [&](GuiContext& ctx) { update_app(*app, ctx); });
  EXPECT_TRUE(app->project.tracks[0].mute);
  EXPECT_EQ(app->project.tracks[0].volume, 1.25f);
  EXPECT_EQ(app->current_track, 1u);
  EXPECT_TRUE(app->audio_output.engine->project->tracks[0].mute);
}

TEST_F(MixerFrameTest, AFaderDragOverTenFramesIsOneUndoStep) {
  ImGuiWindow* strips = window_named("##mixer_strips");
  ASSERT_TRUE(strips);
  const auto top = find_down(strips, strips->Pos.x + 25, strip_widget(strips, 0, "##volume"));
  ASSERT_TRUE(top);
  const float before = app->project.tracks[0].volume;
  const size_t depth = app->undo_stack.size();
  drag(ImVec2(top->x, top->y + 50), 4, 10);
  EXPECT_NE(app->project.tracks[0].volume, before);
  EXPECT_LT(app->project.tracks[0].volume, 0.5f);
  EXPECT_EQ(app->undo_stack.size(), depth + 1);
  undo(*app);
  EXPECT_EQ(app->project.tracks[0].volume, before);
}

TEST_F(MixerFrameTest, ANameClickMakesTheCurrentTrackWithoutASnapshot) {
  ImGuiWindow* strips = window_named("##mixer_strips");
  ASSERT_TRUE(strips);
  const float x = strips->Pos.x + 72 + 7 + 25;  // the second strip
  const auto name = find_down(strips, x, strip_widget(strips, 1, "##name"));
  ASSERT_TRUE(name);
  const size_t depth = app->undo_stack.size();
  gui.click(name->x, name->y, [&](GuiContext& ctx) { update_app(*app, ctx); });
  EXPECT_EQ(app->current_track, 1u);
  EXPECT_EQ(app->undo_stack.size(), depth);
}

// A row of thousands of strips: drawing them all passed the toolkit's 65,536 vertices of one
// window, which aborts the program. The row keeps its full width, scrolls to its far end, and
// the strip there answers the pointer.
TEST_F(MixerFrameTest, ARowOfThousandsOfStripsScrollsToItsEndAndAnswersThere) {
  constexpr size_t n = 3000;
  app->project = test::many_tracks(n);
  publish_project(*app);
  app->audio_output.engine->renderer.levels.assign(n, 0.5f);  // every meter lit
  frame();
  frame();
  ImGuiWindow* strips = window_named("##mixer_strips");
  ASSERT_TRUE(strips);
  EXPECT_EQ(strips->ContentSize.x, 72.0f * n - 8);
  ImGui::GetIO().MousePos = ImVec2(strips->Pos.x + 20, strips->Pos.y + 20);
  ImGui::GetIO().MouseWheel = -10000;  // far past the end
  frame();
  frame();
  ASSERT_EQ(strips->Scroll.x, strips->ScrollMax.x);
  const float x = strips->Pos.x + 72.0f * (n - 1) - strips->Scroll.x + 7 + 25;
  const auto name = find_down(strips, x, strip_widget(strips, static_cast<int>(n - 1), "##name"));
  ASSERT_TRUE(name);
  gui.click(name->x, name->y, [&](GuiContext& ctx) { update_app(*app, ctx); });
  EXPECT_EQ(app->current_track, n - 1);
}

TEST_F(MixerFrameTest, IdleFramesPublishNothing) {
  const auto published = app->audio_output.engine->project;
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(app->audio_output.engine->project, published);
}

TEST_F(MixerFrameTest, ResetEffectsRestoresEveryValueInOneStepAndOnlyWhenNeeded) {
  ImGuiWindow* effects = window_named("##mixer_effects");
  ASSERT_TRUE(effects);
  const ImGuiID reset = ImHashStr("Reset effects", 0, effects->ID);
  std::optional<ImVec2> at;
  for (float x = effects->Pos.x; x < effects->Pos.x + effects->Size.x && !at; x += 10) {
    pointer(x, effects->Pos.y + 10, false);
    if (GImGui->HoveredId == reset) at = ImVec2(x, effects->Pos.y + 10);
  }
  ASSERT_TRUE(at);
  const size_t depth = app->undo_stack.size();
  gui.click(at->x, at->y, [&](GuiContext& ctx) { update_app(*app, ctx); });
  EXPECT_EQ(app->undo_stack.size(), depth);  // everything at its new-track value already
  app->project.tracks[0].effect_settings.reverb.on = true;
  app->project.tracks[0].effect_settings.delay.time = 800;
  gui.click(at->x, at->y, [&](GuiContext& ctx) { update_app(*app, ctx); });
  EXPECT_EQ(app->project.tracks[0].effect_settings, EffectSettings{});
  EXPECT_EQ(app->undo_stack.size(), depth + 1);
  undo(*app);
  EXPECT_EQ(app->project.tracks[0].effect_settings.delay.time, 800.0f);
}

TEST_F(MixerFrameTest, MasterHeaderChipsAndTheHighestPeakReadout) {
  // A held master peak that does not fall while the test looks for the readout.
  MeterPeak held;
  held.held_db = -3.2f;
  held.hold_time = 1e9;
  meter_peak_map(gui.ctx.temp)[MASTER_LEFT_METER] = held;
  meter_peak_map(gui.ctx.temp)[3] = held;  // a track meter's entry goes too
  frame();
  ImGuiWindow* panel = window_named("##bottom_panel");
  ImGuiWindow* strips = window_named("##mixer_strips");
  ASSERT_TRUE(panel && strips);
  const ImGuiID readout = ImHashStr("##highest_peak", 0, panel->ID);
  const ImGuiID tilt = ImHashStr("Tilt", 0, panel->ID);
  std::optional<ImVec2> readout_at, tilt_at;
  const float left = strips->Pos.x + strips->Size.x, top = strips->Pos.y;
  for (float y = top + 14; y < top + 32 && !(readout_at && tilt_at); y += 6) {
    for (float x = left; x < left + 420 && !(readout_at && tilt_at); x += 6) {
      pointer(x, y, false);
      if (GImGui->HoveredId == readout) readout_at = ImVec2(x, y);
      if (GImGui->HoveredId == tilt) tilt_at = ImVec2(x, y);
    }
  }
  ASSERT_TRUE(readout_at && tilt_at);
  pointer(tilt_at->x, tilt_at->y, false);
  EXPECT_EQ(gui.ctx.cursor, CursorKind::PointingHand);
  pointer(readout_at->x, readout_at->y, false);
  EXPECT_EQ(gui.ctx.cursor, CursorKind::PointingHand);
  gui.click(tilt_at->x, tilt_at->y, [&](GuiContext& ctx) { update_app(*app, ctx); });
  EXPECT_TRUE(load_analyzer_view(gui.ctx.temp).tilt);
  EXPECT_TRUE(load_analyzer_view(gui.ctx.temp).hold);
  gui.click(readout_at->x, readout_at->y, [&](GuiContext& ctx) { update_app(*app, ctx); });
  EXPECT_EQ(held_peak(gui.ctx.temp, MASTER_LEFT_METER), -120.0f);
  EXPECT_EQ(held_peak(gui.ctx.temp, 3), -120.0f);
  pointer(readout_at->x, readout_at->y, false);
  EXPECT_NE(GImGui->HoveredId, readout);  // hidden until a new peak above -90 dB
}

TEST_F(MixerFrameTest, WithoutTracksOnlyTheMessageShows) {
  app->project.tracks.clear();
  app->current_track = 0;
  frame();
  frame();
  EXPECT_FALSE(window_named("##mixer_strips"));
  EXPECT_FALSE(window_named("##mixer_effects"));
}

}  // namespace
}  // namespace quivertane
