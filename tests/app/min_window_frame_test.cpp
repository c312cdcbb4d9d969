// The smallest window, 1000 x 720: the header rows of the bottom panel, the piano roll, the
// effects panel and the keyboard show every one of their texts whole and apart from the others,
// in each state they can be in.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <imgui_internal.h>

#include "chrome/panel_layout.h"
#include "edit/clip_ops.h"
#include "support/draw_checks.h"
#include "support/window_frames.h"

namespace quivertane {
namespace {

using test::window_named;

// What is wrong with `texts` in the drawing of `window`: each must be drawn whole once, clear
// of the others, neither cut at its clip nor under a shape drawn after it. Empty when all is well.
std::string text_faults(const char* window, const std::vector<std::string>& texts) {
  const ImGuiWindow* w = window_named(window);
  if (!w) return std::string("no window ") + window;
  std::ostringstream out;
  std::vector<std::pair<std::string, test::TextBox>> found;
  for (const std::string& t : texts) {
    const std::vector<test::TextBox> boxes = test::drawn_text(*w->DrawList, t);
    if (boxes.size() == 1)
      found.emplace_back(t, boxes[0]);
    else
      out << "\"" << t << "\" drawn whole " << boxes.size() << " times\n";
  }
  // A glyph's quad has a blank pixel each side.
  const auto apart = [](const test::TextBox& a, const test::TextBox& b) {
    return a.max.x - 1 <= b.min.x + 1 || b.max.x - 1 <= a.min.x + 1 || a.max.y - 1 <= b.min.y + 1 ||
           b.max.y - 1 <= a.min.y + 1;
  };
  for (size_t i = 0; i < found.size(); ++i)
    for (size_t j = i + 1; j < found.size(); ++j)
      if (!apart(found[i].second, found[j].second))
        out << "\"" << found[i].first << "\" runs into \"" << found[j].first << "\"\n";
  for (const std::string& f : test::glyphs_cut_at_clip(*w->DrawList)) out << window << ": " << f << "\n";
  for (const std::string& f : test::glyphs_under_later_shapes(*ImGui::GetDrawData())) out << f << "\n";
  return out.str();
}

struct MinWindowFrames : test::WindowFrames {
  void SetUp() override {
    gui.set_display(1000, 720);
    settle();
  }
  // A fourth track that holds one audio clip.
  size_t add_audio_track() {
    Track t = new_track("Take 1", AUDIO_TRACK, app->project.tracks.size());
    t.clips.push_back(make_audio_clip("Take 1", 0, make_audio_buffer(AudioSamples(44100, 0.25f))));
    app->project.tracks.push_back(std::move(t));
    return app->project.tracks.size() - 1;
  }
};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<std::string> TABS = {"Piano roll", "Mixer & Effects"};
const std::vector<std::string> PEN_OFF = {"Click the pen to edit"};
const std::vector<std::string> PEN_ON = {"Grid", "1/16", "Size", "1/8", "Clip"};
const std::vector<std::string> CLIP_LENGTH = {"Clip length", "16.00 beats"};
const std::vector<std::string> ROLL_HEADER = {"Scale:", "C", "All (Chromatic)", "Alt = sans magn\u00e9tisme",
                                              "\u2212", "Keyboard octave 3", "+"};
const std::vector<std::string> CHORDS_ROLL = std::vector<std::string>{"Chords"} + ROLL_HEADER;  // the demo's clip
const std::vector<std::string> EMPTY_ROLL = {
    "Select a MIDI clip to edit its notes - or double-click an empty lane to create one"};

TEST_F(MinWindowFrames, TheBottomPanelsHeaderRowsShowEveryTextInEachState) {
  const size_t audio = add_audio_track();
  enum class Selected { Midi, Audio, Nothing };
  struct Case {
    const char* what;
    uint8_t tab;
    bool pen;
    Selected selected;
    std::vector<std::string> texts;  // in the bottom panel, header rows and the empty roll
  } cases[] = {
      {"roll, pen off", 0, false, Selected::Midi, TABS + PEN_OFF + CHORDS_ROLL},
      {"roll, pen on", 0, true, Selected::Midi, TABS + PEN_ON + CLIP_LENGTH + CHORDS_ROLL},
      {"roll, pen on, audio clip", 0, true, Selected::Audio, TABS + PEN_ON + EMPTY_ROLL},
      {"roll, pen on, no clip", 0, true, Selected::Nothing, TABS + PEN_ON + EMPTY_ROLL},
      {"roll, pen off, no clip", 0, false, Selected::Nothing, TABS + PEN_OFF + EMPTY_ROLL},
      {"mixer, pen on", 1, true, Selected::Midi, TABS + PEN_ON + CLIP_LENGTH},
      {"mixer, pen off", 1, false, Selected::Midi, TABS + PEN_OFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->bottom_tab = c.tab;
    app->pen_mode = c.pen;
    if (c.selected == Selected::Midi) select_clip(*app, 0, 0);
    if (c.selected == Selected::Audio) select_clip(*app, audio, 0);
    if (c.selected == Selected::Nothing) app->selection = Selection::none();
    settle();
    EXPECT_EQ(text_faults("##bottom_panel", c.texts), "");
  }
  // A long clip name gives way to the header's own texts.
  app->bottom_tab = 0;
  app->pen_mode = false;
  select_clip(*app, 0, 0);
  app->project.tracks[0].clips[0].name = "Chords of the second verse, played twice and held";
  settle();
  EXPECT_EQ(text_faults("##bottom_panel", TABS + PEN_OFF + ROLL_HEADER), "") << "long clip name";
}

TEST_F(MinWindowFrames, TheEffectsHeaderShowsItsTitleHintAndButtonForEveryKindOfTrack) {
  const size_t audio = add_audio_track();
  app->project.tracks[1].name = "Latin Percussion";
  app->project.tracks[1].instrument = 32;
  app->project.tracks[2].name = "Piano doubled an octave up for the second chorus";
  app->bottom_tab = 1;
  for (const size_t track : {size_t{0}, size_t{1}, size_t{2}, audio}) {
    const std::string& name = app->project.tracks[track].name;
    SCOPED_TRACE(name);
    app->current_track = track;
    settle();
    EXPECT_EQ(text_faults("##mixer_effects", {"Effects - " + name, "drag a knob, double-click to reset",
                                               "Reset effects"}),
              "");
    // The sections below show whole in height: the title's lines leave them room.
    const ImGuiWindow* sections = window_named("##effect_sections");
    ASSERT_TRUE(sections);
    EXPECT_FALSE(sections->ScrollbarY);
    EXPECT_EQ(test::drawn_text(*sections->DrawList, "Equalizer").size(), 1u);
    EXPECT_EQ(test::drawn_text(*sections->DrawList, "Mid freq").size(), 1u);
  }
  // A name longer than the title's lines can hold ends in "…" there, and the rest stays.
  app->project.tracks[2].name = std::string(40, 'x') + " " + std::string(40, 'y') + " " + std::string(40, 'z');
  app->current_track = 2;
  settle();
  EXPECT_EQ(text_faults("##mixer_effects", {"drag a knob, double-click to reset", "Reset effects"}), "");
  EXPECT_EQ(test::drawn_glyphs(*window_named("##mixer_effects")->DrawList, 0x2026).size(), 1u);
  EXPECT_FALSE(window_named("##effect_sections")->ScrollbarY);
}

TEST_F(MinWindowFrames, TheKeyboardsHeaderShowsItsTextsAndKeepsItsPlusClearOfTheHideButton) {
  const size_t audio = add_audio_track();
  const std::pair<size_t, std::string> tracks[] = {
      {0, "Grand Piano"}, {2, "Reggaeton Kit"}, {audio, "Select an instrument track to play"}};
  for (const auto& [track, shown] : tracks) {
    app->current_track = track;
    settle();
    EXPECT_EQ(text_faults("##keyboard_panel", {"KEYBOARD", shown, "\u2212", "Octave 3  (Z / X)", "+"}), "");
  }
  // The "+" button's rectangle, found where the pointer hovers it (the hide button takes the
  // pointer where it lies on top): across the button at its text's foot, below the hide
  // button, then down its last column, which lies beside the hide button's right end.
  const ImGuiWindow* panel = window_named("##keyboard_panel");
  const ImGuiWindow* hide = window_named("eye_keys");
  ASSERT_TRUE(panel && hide);
  const std::vector<test::TextBox> plus = test::drawn_text(*panel->DrawList, "+");
  ASSERT_EQ(plus.size(), 1u);
  const float cx = std::floor((plus[0].min.x + plus[0].max.x) / 2), cy = std::floor(plus[0].max.y);
  const ImGuiID id = ImHashStr("+", 0, panel->ID);
  Rect button{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (float x = cx - 30; x <= cx + 30; x += 1) {
    pointer(x + 0.5f, cy + 0.5f, false);
    if (GImGui->HoveredId == id) button = {std::min(button.min_x, x), cy, std::max(button.max_x, x + 1), cy + 1};
  }
  for (float y = cy - 30; y <= cy + 30; y += 1) {
    pointer(button.max_x - 1.5f, y + 0.5f, false);
    if (GImGui->HoveredId == id)
      button = {button.min_x, std::min(button.min_y, y), button.max_x, std::max(button.max_y, y + 1)};
  }
  ASSERT_LT(button.min_x, button.max_x) << "the \"+\" button not found";
  const Rect shadow{hide->Pos.x, hide->Pos.y, hide->Pos.x + hide->Size.x, hide->Pos.y + hide->Size.y};
  EXPECT_TRUE(button.max_x <= shadow.min_x || button.min_y >= shadow.max_y)
      << "\"+\" " << button.min_x << "," << button.min_y << " .. " << button.max_x << "," << button.max_y
      << " under the hide button " << shadow.min_x << "," << shadow.min_y << " .. " << shadow.max_x << ","
      << shadow.max_y;
}

}  // namespace
}  // namespace quivertane
