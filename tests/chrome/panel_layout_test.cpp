/*
 * Checks that layout_panels splits a window into menu, transport, status, keyboard, browser,
 * bottom and central rectangles, for a default window, a minimum window and a window with the
 * optional panels hidden. It also checks where the hide and show buttons land against those
 * rectangles, and the margins and fills that panel_frame returns for each kind.
 */
#include <gtest/gtest.h>

#include "chrome/panel_layout.h"

namespace quivertane {
namespace {

// Top-left corner and size, for readable expectations.
struct Box { float x, y, w, h; };
// Compares the corner and the size rather than the far edges, so each expectation reads the same
// way as the Box literal it is given.
void expect_box(const Rect& r, Box b, const char* what) {
  EXPECT_FLOAT_EQ(r.min_x, b.x) << what;
  EXPECT_FLOAT_EQ(r.min_y, b.y) << what;
  EXPECT_FLOAT_EQ(r.width(), b.w) << what;
  EXPECT_FLOAT_EQ(r.height(), b.h) << what;
}

TEST(PanelLayout, DefaultWindowWithEveryPanelShown) {
  // Menu bar content 20 high, transport content 30 high.
  const PanelLayout l = layout_panels(1360, 920, {}, 20, 30);
  expect_box(l.menu, {0, 0, 1360, 24}, "menu");
  expect_box(l.transport, {0, 24, 1360, 50}, "transport");
  expect_box(l.status, {0, 892, 1360, 28}, "status");
  expect_box(l.keyboard, {0, 742, 1360, 150}, "keyboard");
  expect_box(l.browser, {0, 74, 300, 668}, "browser");
  expect_box(l.bottom, {300, 457, 1060, 285}, "bottom");
  expect_box(l.central, {300, 74, 1060, 383}, "central");
}

TEST(PanelLayout, MinimumWindowAndEmptyTopBars) {
  // Top panels without content are still 20 high.
  const PanelLayout l = layout_panels(1000, 720, {}, 0, 0);
  expect_box(l.menu, {0, 0, 1000, 20}, "menu");
  expect_box(l.transport, {0, 20, 1000, 20}, "transport");
  expect_box(l.status, {0, 692, 1000, 28}, "status");
  expect_box(l.keyboard, {0, 542, 1000, 150}, "keyboard");
  expect_box(l.browser, {0, 40, 300, 502}, "browser");
  expect_box(l.bottom, {300, 257, 700, 285}, "bottom");
  expect_box(l.central, {300, 40, 700, 217}, "central");
}

TEST(PanelLayout, EveryOptionalPanelHiddenLeavesItsStrip) {
  // Hidden panels do not vanish: keyboard and bottom keep 30-high strips and the browser a 48-wide
  // one. So central grows to 1360 - 48 wide and 862 - 30 - 74 = 758 high.
  const PanelLayout l = layout_panels(1360, 920, {false, false, false}, 20, 30);
  expect_box(l.status, {0, 892, 1360, 28}, "status");
  expect_box(l.keyboard, {0, 862, 1360, 30}, "keyboard strip");
  expect_box(l.browser, {0, 74, 48, 788}, "browser strip");
  expect_box(l.bottom, {48, 832, 1312, 30}, "bottom strip");
  expect_box(l.central, {48, 74, 1312, 758}, "central");
}

TEST(PanelLayout, HideButtonsStraddleOrSitInsideTheirPanels) {
  const PanelLayout l = layout_panels(1360, 920, {}, 20, 30);
  // The keyboard button's top, 728, is 14 above its panel's top at 742, so the 22-high box crosses
  // that edge. The browser button at 101 sits inside its panel, 27 below the panel's top at 74.
  expect_box(keyboard_hide_button(l.keyboard), {1304, 728, 30, 22}, "eye_keys");
  expect_box(browser_hide_button(l.browser), {244, 101, 30, 22}, "eye_browser");
  expect_box(bottom_hide_button(l.bottom), {1304, 443, 30, 22}, "eye_detail");
  const PanelLayout h = layout_panels(1360, 920, {false, false, false}, 20, 30);
  // Strip buttons sit inside their strips: 4 below the top of the 30-high strips, and 16 down the
  // browser strip, matching BrowserStrip's top margin checked below.
  expect_box(strip_show_button(h.keyboard, PanelKind::KeyboardStrip), {14, 866, 30, 22}, "keys strip");
  expect_box(strip_show_button(h.browser, PanelKind::BrowserStrip), {9, 90, 30, 22}, "browser strip");
  expect_box(strip_show_button(h.bottom, PanelKind::BottomStrip), {62, 836, 30, 22}, "bottom strip");
}

TEST(PanelLayout, MarginsAndFills) {
  const PanelFrame menu = panel_frame(PanelKind::Menu);
  EXPECT_EQ(menu.left, 18);
  EXPECT_EQ(menu.top, 2);
  EXPECT_EQ(menu.fill, WHITE);
  const PanelFrame bottom = panel_frame(PanelKind::Bottom);
  EXPECT_EQ(bottom.left, 0);
  EXPECT_EQ(bottom.right, 14);
  EXPECT_EQ(bottom.bottom, 10);
  EXPECT_EQ(panel_frame(PanelKind::Central).fill, PANEL_GREY);
  EXPECT_EQ(panel_frame(PanelKind::BrowserStrip).top, 16);
}

}  // namespace
}  // namespace quivertane
