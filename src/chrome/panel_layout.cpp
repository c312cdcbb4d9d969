/*
 * Turns the window size and the panel switches into one rectangle per panel, plus each panel
 * kind's margins and fill. layout_panels keeps running top and bottom edges that shrink as each
 * panel takes its band, so the order of the calls decides which panels keep their space in a small
 * window.
 */
#include "chrome/panel_layout.h"

#include <algorithm>

namespace quivertane {

PanelFrame panel_frame(PanelKind kind) {
  switch (kind) {
    case PanelKind::Menu: return {18, 18, 2, 2, WHITE};
    case PanelKind::Transport: return {18, 18, 10, 10, WHITE};
    case PanelKind::Status: return {18, 18, 5, 5, PANEL_GREY};
    case PanelKind::Keyboard: return {14, 14, 6, 8, PANEL_GREY};
    case PanelKind::KeyboardStrip: return {14, 14, 3, 3, PANEL_GREY};
    case PanelKind::Browser: return {14, 14, 14, 14, PANEL_GREY};
    case PanelKind::BrowserStrip: return {9, 9, 16, 16, PANEL_GREY};
    case PanelKind::Bottom: return {0, 14, 0, 10, PANEL_GREY};
    case PanelKind::BottomStrip: return {14, 14, 3, 3, PANEL_GREY};
    case PanelKind::Central: return {0, 14, 14, 10, PANEL_GREY};
  }
  // A value outside the listed kinds gets zero margins and a default fill.
  return {};
}

PanelLayout layout_panels(float width, float height, PanelSwitches shown,
                          float menu_content_height, float transport_content_height) {
  PanelLayout l;
  l.shown = shown;
  // What is left after each panel took its side.
  float top = 0, bottom = height, left = 0;
  auto take_top = [&](PanelKind k, float content) {
    const PanelFrame f = panel_frame(k);
    // Content plus margins, raised to PANEL_MIN_HEIGHT, then capped by what remains: menu content
    // 14 gives 18, raised to 20; with only 10 left, 10.
    const float h = std::min(std::max(content + f.top + f.bottom, PANEL_MIN_HEIGHT),
                             std::max(bottom - top, 0.0f));
    const Rect r{0, top, width, top + h};
    top += h;
    return r;
  };
  auto take_bottom = [&](float x0, float h) {
    h = std::min(h, std::max(bottom - top, 0.0f));
    const Rect r{x0, bottom - h, width, bottom};
    bottom -= h;
    return r;
  };
  l.menu = take_top(PanelKind::Menu, menu_content_height);
  l.transport = take_top(PanelKind::Transport, transport_content_height);
  l.status = take_bottom(0, STATUS_HEIGHT);
  l.keyboard = take_bottom(0, shown.keyboard ? KEYBOARD_HEIGHT : STRIP_HEIGHT);
  const float bw = std::min(shown.browser ? BROWSER_WIDTH : BROWSER_STRIP_WIDTH, width);
  l.browser = Rect{0, top, bw, bottom};
  left = bw;
  // The browser rect was fixed above with the current bottom edge, so it runs down to the keyboard
  // and the bottom panel sits only to its right.
  l.bottom = take_bottom(left, shown.detail ? BOTTOM_HEIGHT : STRIP_HEIGHT);
  l.central = Rect{left, top, width, bottom};
  return l;
}

namespace {
Rect toggle_at(float x, float y) { return Rect::xywh(x, y, TOGGLE_WIDTH, TOGGLE_HEIGHT); }
}  // namespace

Rect keyboard_hide_button(const Rect& p) { return toggle_at(p.max_x - 56, p.min_y - 14); }
Rect browser_hide_button(const Rect& p) { return toggle_at(p.max_x - 56, p.min_y + 27); }
Rect bottom_hide_button(const Rect& p) { return toggle_at(p.max_x - 56, p.min_y - 14); }

Rect strip_show_button(const Rect& strip, PanelKind kind) {
  const PanelFrame f = panel_frame(kind);
  const float content_h = strip.height() - f.top - f.bottom;
  // Example: a 30-tall KeyboardStrip with margins 3 and 3 has 24 of content, so the button starts
  // 3 + 1 below the strip's top.
  const float y = strip.min_y + f.top + std::max(content_h - TOGGLE_HEIGHT, 0.0f) / 2;
  return toggle_at(strip.min_x + f.left, kind == PanelKind::BrowserStrip ? strip.min_y + f.top : y);
}

}  // namespace quivertane
