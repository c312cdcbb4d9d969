// Esc with a menu, a drop-down, a context menu or the velocity popup open closes it, and that
// press does nothing else: the pen stays on and the notes stay selected. The next Esc acts as
// ever; during a count-in Esc cancels it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <imgui_internal.h>

#include "edit/clip_ops.h"
#include "pianoroll/roll_geometry.h"
#include "pianoroll/roll_state.h"
#include "record/recording.h"
#include "support/draw_checks.h"
#include "support/window_frames.h"

namespace quivertane {
namespace {

using test::window_named;

struct PopupEscape : test::WindowFrames {
  void SetUp() override {
    select_clip(*app, 0, 0);
    app->pen_mode = true;
    settle();
  }
  void escape() {
    gui.ctx.input.keys.push_back({Key::Escape, true, false, {}});
    frame();
  }
  // What shows: a menu or popup of the toolkit, or the velocity popup.
  static bool popup_shown() {
    for (const ImGuiPopupData& p : GImGui->OpenPopupStack)
      if (p.Window && p.Window->Active) return true;
    const ImGuiWindow* velocity = window_named(VELOCITY_POPUP_WINDOW);
    return velocity != nullptr;
  }
  RollView roll() const {
    return {gui.ctx.temp.get_or(PIANO_ROLL_RECT_ID, Rect{}), app->roll_scroll, app->roll_px_per_beat,
            app->roll_top_key};
  }
  // Clicks the middle of `text` as the window named `window` last drew it.
  void click_text(const char* window, const char* text) {
    const ImGuiWindow* w = window_named(window);
    ASSERT_TRUE(w) << window;
    const std::vector<test::TextBox> boxes = test::drawn_text(*w->DrawList, text);
    ASSERT_FALSE(boxes.empty()) << text;
    click((boxes[0].min.x + boxes[0].max.x) / 2, (boxes[0].min.y + boxes[0].max.y) / 2);
  }
};

TEST_F(PopupEscape, EscClosesTheOpenMenuOrPopupAndLeavesThePenAndTheSelection) {
  struct Case {
    const char* what;
    std::function<void()> open;
  } cases[] = {
      {"the Edit menu", [&] { click_text("##menu_bar", "Edit"); }},
      {"the loop bar's menu", [&] { click(app->lane_origin.min_x + 120, app->timeline_rect.min_y + 8, 1); }},
      {"the Grid drop-down", [&] { click_text("##bottom_panel", "1/16"); }},
      {"the velocity popup",
       [&] {
         click(roll().x_of_beat(1), roll().row_top(64) + 7.5f);  // selects the chord's E4
         click(roll().x_of_beat(3.8) + 7, roll().row_top(64) + 7.5f);  // its velocity badge
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->pen_mode = true;
    settle();
    c.open();
    // The pointer rests over the roll, where Esc would also empty the note selection.
    const Rect r = roll().region;
    pointer((r.min_x + r.max_x) / 2, (r.min_y + r.max_y) / 2, false);
    ASSERT_TRUE(popup_shown());
    app->selected_notes = {0, 1};
    app->focused_note = 1;
    app->status = "before";
    escape();
    EXPECT_FALSE(popup_shown());
    EXPECT_TRUE(app->pen_mode);
    EXPECT_EQ(app->selected_notes, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(app->status, "before");
    // With nothing open, Esc leaves the pen and empties the selection.
    escape();
    EXPECT_FALSE(app->pen_mode);
    EXPECT_TRUE(app->selected_notes.empty());
  }
}

TEST_F(PopupEscape, EscDuringTheCountInCancelsItEvenWithAMenuOpen) {
  for (const bool menu : {false, true}) {
    SCOPED_TRACE(menu ? "menu open" : "no menu");
    app->pen_mode = true;
    if (menu) click_text("##menu_bar", "Edit");
    ASSERT_EQ(popup_shown(), menu);
    app->count_in = true;
    toggle_record(*app);
    frame();
    ASSERT_TRUE(std::holds_alternative<RecordCountIn>(app->record));
    escape();
    EXPECT_TRUE(std::holds_alternative<RecordIdle>(app->record));
    EXPECT_EQ(app->status, "Recording cancelled.");
    EXPECT_FALSE(app->pen_mode);
    pointer(-1000, -1000, false);
    click(10, 905);  // the status line: any menu closes
  }
}

}  // namespace
}  // namespace quivertane
