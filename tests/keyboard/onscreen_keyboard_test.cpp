#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <map>
#include <mutex>
#include <optional>

#include "state/app_state.h"
#include "chrome/panel_layout.h"
#include "app/panels.h"
#include "engine/voice.h"
#include "keyboard/keyboard_layout.h"
#include "keyboard/onscreen_keyboard.h"
#include "support/headless_gui.h"
#include "support/test_app.h"
#include "widgets/hide_button_room.h"

namespace quivertane {
namespace {

using Sounding = std::map<int, int>;  // key -> held live voices of it

struct PointerPlay : testing::Test {
  // Held (not releasing) live voices by key, and every live voice ever started.
  Sounding sounding() {
    std::lock_guard lock(app->audio_output.engine->mutex);
    Sounding s;
    for (const Voice& v : app->audio_output.engine->renderer.voices)
      if (v.live && !v.release_time) ++s[v.key];
    return s;
  }
  size_t started() {
    std::lock_guard lock(app->audio_output.engine->mutex);
    return app->audio_output.engine->renderer.voices.size();
  }
  void step(std::optional<uint8_t> key) { keyboard_pointer_step(*app, key); }
  std::unique_ptr<AppState> app = test::make_test_app();
};

TEST_F(PointerPlay, AGlissandoEndsEachKeyBeforeTheNextAndOncePerChange) {
  const struct {
    std::optional<uint8_t> pointed;
    Sounding sounding;
    size_t started;
  } frames[] = {
      {60, {{60, 1}}, 1}, {60, {{60, 1}}, 1}, {60, {{60, 1}}, 1},  // held still: one note
      {61, {{61, 1}}, 2}, {61, {{61, 1}}, 2}, {62, {{62, 1}}, 3},  // sliding on
      {std::nullopt, {}, 3},                                       // off the keys, still pressed
      {std::nullopt, {}, 3},
      {62, {{62, 1}}, 4},                                          // back onto a key
      {std::nullopt, {}, 4},                                       // released
  };
  for (size_t i = 0; i < std::size(frames); ++i) {
    step(frames[i].pointed);
    SCOPED_TRACE(i);
    EXPECT_EQ(sounding(), frames[i].sounding);
    EXPECT_EQ(started(), frames[i].started);
    EXPECT_EQ(app->keyboard_held_key, frames[i].pointed);
    if (frames[i].pointed) {
      EXPECT_EQ(app->held_keys, (std::unordered_set<uint8_t>{*frames[i].pointed}));
    } else {
      EXPECT_TRUE(app->held_keys.empty());
    }
  }
}

TEST_F(PointerPlay, TheHeldNoteEndsWhateverChangedWhileItWasDown) {
  // The octave, the current track and the panel itself may change under a held key; the
  // note that sounds is always the one that ends.
  step(48);
  app->keyboard_octave = 5;
  app->current_track = 1;
  step(std::nullopt);
  EXPECT_EQ(sounding(), Sounding{});

  step(50);
  app->keyboard_octave = 0;
  step(12);  // the same place now shows another key
  EXPECT_EQ(sounding(), (Sounding{{12, 1}}));
  release_keyboard_key(*app);  // the panel was hidden
  EXPECT_EQ(sounding(), Sounding{});
  EXPECT_FALSE(app->keyboard_held_key);
  EXPECT_TRUE(app->held_keys.empty());
  release_keyboard_key(*app);
  EXPECT_EQ(started(), 3u);
}

TEST_F(PointerPlay, AnAudioTrackSoundsNothingButTheHeldKeyFollowsThePointer) {
  app->project.tracks[app->current_track].instrument = AUDIO_TRACK;
  EXPECT_EQ(keyboard_instrument(*app), AUDIO_TRACK);
  app->next_velocity = 0.3f;
  step(60);
  EXPECT_EQ(app->keyboard_held_key, 60);
  EXPECT_EQ(app->next_velocity, 0.8f);
  step(62);
  EXPECT_EQ(app->keyboard_held_key, 62);
  EXPECT_TRUE(app->held_keys.empty());
  EXPECT_EQ(started(), 0u);
  step(std::nullopt);
  EXPECT_FALSE(app->keyboard_held_key);

  app->current_track = app->project.tracks.size();
  EXPECT_EQ(keyboard_instrument(*app), AUDIO_TRACK);
}

// The keyboard in the real panel frame, driven with the pointer.
struct KeyboardFrames : testing::Test {
  void frame() { gui.frame([&](GuiContext& ctx) { layout_panels_step(*app, ctx); }); }
  static ImGuiWindow* panel() {
    for (ImGuiWindow* w : GImGui->Windows)
      if (w->Active && std::string(w->Name) == "##keyboard_panel") return w;
    return nullptr;
  }
  // The keys' rectangle: the panel's body below the header row.
  Rect keys() {
    ImGuiWindow* w = panel();
    const PanelFrame f = panel_frame(PanelKind::Keyboard);
    const float header = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y;
    return {w->Pos.x + f.left, w->Pos.y + f.top + header, w->Pos.x + w->Size.x - f.right,
            w->Pos.y + w->Size.y - f.bottom};
  }
  // The lower middle of white key `j` (below the black keys).
  ImVec2 white_key(int j) {
    const Rect r = keys();
    const float u = r.width() / SHOWN_WHITE_KEYS;
    return ImVec2(r.min_x + (j + 0.5f) * u, r.max_y - 5);
  }
  // How many vertices of the keyboard panel carry `colour`.
  static int painted(ImU32 colour) {
    int n = 0;
    for (const ImDrawVert& v : panel()->DrawList->VtxBuffer) n += v.col == colour;
    return n;
  }
  void press(ImVec2 p) {
    ImGui::GetIO().MousePos = p;
    ImGui::GetIO().MouseDown[0] = true;
    frame();
  }
  void move(ImVec2 p) {
    ImGui::GetIO().MousePos = p;
    frame();
  }
  void release() {
    ImGui::GetIO().MouseDown[0] = false;
    frame();
  }
  test::HeadlessGui gui;
  std::unique_ptr<AppState> app = test::make_test_app();
};

constexpr ImU32 HELD_WHITE = IM_COL32(0, 122, 255, 70);
constexpr ImU32 VEIL = IM_COL32(255, 255, 255, 150);

TEST_F(KeyboardFrames, ThePointerPlaysTheKeysItPressesAndSlidesOver) {
  frame();
  ASSERT_NE(panel(), nullptr);
  EXPECT_GT(keys().height(), 60);
  EXPECT_EQ(painted(HELD_WHITE), 0);
  EXPECT_EQ(painted(VEIL), 0);
  press(white_key(0));
  EXPECT_EQ(app->keyboard_held_key, 36);
  EXPECT_GT(painted(HELD_WHITE), 0);
  move(white_key(7));
  EXPECT_EQ(app->keyboard_held_key, 48);
  EXPECT_EQ(app->held_keys, (std::unordered_set<uint8_t>{48}));
  move(ImVec2(white_key(7).x, keys().max_y + 40));  // onto the status line, still pressed
  EXPECT_FALSE(app->keyboard_held_key);
  move(white_key(28));
  EXPECT_EQ(app->keyboard_held_key, 84);
  release();
  EXPECT_FALSE(app->keyboard_held_key);
  EXPECT_TRUE(app->held_keys.empty());

  // A press that began elsewhere plays nothing when it slides onto the keys.
  press(ImVec2(white_key(3).x, keys().max_y + 40));
  move(white_key(3));
  EXPECT_FALSE(app->keyboard_held_key);
  release();
}

TEST_F(KeyboardFrames, HidingThePanelUnderAHeldKeyEndsItsNote) {
  frame();
  press(white_key(2));
  EXPECT_EQ(app->keyboard_held_key, 40);
  app->show_keyboard = false;  // the shortcut, while the button is still down
  frame();
  EXPECT_FALSE(app->keyboard_held_key);
  EXPECT_TRUE(app->held_keys.empty());
  release();
}

TEST_F(KeyboardFrames, TheStepperChangesTheOctaveWithinItsRange) {
  frame();
  ImGuiWindow* w = panel();
  const PanelFrame f = panel_frame(PanelKind::Keyboard);
  const float row_y = w->Pos.y + f.top + ImGui::GetFrameHeight() / 2;
  // The stepper ends clear of the panel's hide button.
  const ImVec2 plus(w->Pos.x + w->Size.x - f.right - HIDE_BUTTON_ROOM - 6, row_y);
  const auto click = [&](ImVec2 p) { gui.click(p.x, p.y, [&](GuiContext& ctx) { layout_panels_step(*app, ctx); }); };
  for (int32_t expected : {4, 5, 6, 6}) {
    click(plus);
    EXPECT_EQ(app->keyboard_octave, expected);
  }
  // The minus button sits left of the label; find it by walking left from "+".
  const float label_w = ImGui::CalcTextSize("Octave 6  (Z / X)").x;
  const float plus_w = ImGui::CalcTextSize("+").x + 2 * ImGui::GetStyle().FramePadding.x;
  const ImVec2 minus(plus.x + 6 - plus_w - label_w - 2 * ImGui::GetStyle().ItemSpacing.x - 6, row_y);
  for (int32_t expected : {5, 4, 3, 2, 1, 0, 0}) {
    click(minus);
    EXPECT_EQ(app->keyboard_octave, expected);
  }
  // The shown keys follow: at octave 0 the first white key is key 0.
  press(white_key(0));
  EXPECT_EQ(app->keyboard_held_key, 0);
  release();
}

TEST_F(KeyboardFrames, AnAudioTrackIsVeiledAndLightsNothing) {
  app->project.tracks[app->current_track].instrument = AUDIO_TRACK;
  frame();
  EXPECT_GT(painted(VEIL), 0);
  press(white_key(5));
  EXPECT_EQ(app->keyboard_held_key, 45);
  EXPECT_EQ(painted(HELD_WHITE), 0);
  release();
}

TEST_F(KeyboardFrames, KeysHeldElsewhereLightToo) {
  app->held_keys = {37, 60};  // a black key and a white key held on the computer keyboard
  frame();
  EXPECT_GT(painted(HELD_WHITE), 0);
  EXPECT_GT(painted(IM_COL32(0, 122, 255, 255)), 0);
}

}  // namespace
}  // namespace quivertane
