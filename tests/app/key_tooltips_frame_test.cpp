#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <vector>

#include "arrangement/track_header.h"
#include "chrome/panel_layout.h"
#include "support/draw_checks.h"
#include "support/window_frames.h"

namespace quivertane {
namespace {

struct KeyTooltips : test::WindowFrames {
  // The layout as the frame lays it out, with the top bars as tall as they were measured.
  PanelLayout layout() const {
    return layout_panels(1360, 920, {app->show_browser, app->show_detail, app->show_keyboard},
                         gui.ctx.temp.get_or(widget_id("panel.menu.content_height"), 0.0f),
                         gui.ctx.temp.get_or(widget_id("panel.transport.content_height"), 0.0f));
  }
  // Whether the pointer resting on the middle of `r` shows a tooltip reading `text`, whole.
  bool tooltip_reads(const Rect& r, const std::string& text) {
    pointer((r.min_x + r.max_x) / 2, (r.min_y + r.max_y) / 2, false);
    frame();
    ImGuiWindow* tip = test::window_named("##Tooltip");
    return tip && !test::drawn_text(*tip->DrawList, text).empty();
  }
};

// The hide buttons of the three panels, their strips' show buttons and a header's delete
// cross name the key that does the same, in brackets.
TEST_F(KeyTooltips, PanelButtonsAndTheDeleteCrossNameTheirKeys) {
  struct Case {
    bool shown;  // the three panels shown, else hidden to their strips
    std::function<Rect(const PanelLayout&)> button;
    std::string tooltip;
  };
  const std::vector<Case> cases = {
      {true, [](const PanelLayout& l) { return keyboard_hide_button(l.keyboard); }, "Hide keyboard (Ctrl+Shift+K)"},
      {true, [](const PanelLayout& l) { return browser_hide_button(l.browser); }, "Hide instruments (Ctrl+B)"},
      {true, [](const PanelLayout& l) { return bottom_hide_button(l.bottom); }, "Hide piano roll & mixer (Ctrl+J)"},
      {false, [](const PanelLayout& l) { return strip_show_button(l.keyboard, PanelKind::KeyboardStrip); },
       "Show keyboard (Ctrl+Shift+K)"},
      {false, [](const PanelLayout& l) { return strip_show_button(l.browser, PanelKind::BrowserStrip); },
       "Show instruments (Ctrl+B)"},
      {false, [](const PanelLayout& l) { return strip_show_button(l.bottom, PanelKind::BottomStrip); },
       "Show piano roll & mixer (Ctrl+J)"},
  };
  for (const Case& c : cases) {
    app->show_browser = app->show_detail = app->show_keyboard = c.shown;
    settle();
    EXPECT_TRUE(tooltip_reads(c.button(layout()), c.tooltip)) << c.tooltip;
  }
  app->show_browser = app->show_detail = app->show_keyboard = true;
  settle();
  const Rect cross = header_card_layout(app->timeline_rect.min_x, row_top(view(), 0)).remove;
  EXPECT_TRUE(tooltip_reads(cross, "Delete track (Ctrl+Z to undo)"));
}

}  // namespace
}  // namespace quivertane
