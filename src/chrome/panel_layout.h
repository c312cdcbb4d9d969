#pragma once
// The window's frame as geometry: which panel takes which rectangle, its inner margins and
// fill, and where the hide and show buttons sit. Drawing (panels_ui.cpp) works from these.
#include "widgets/colors.h"
#include "platform/rect.h"

namespace quivertane {

enum class PanelKind {
  Menu, Transport, Status, Keyboard, KeyboardStrip, Browser, BrowserStrip, Bottom, BottomStrip,
  Central,
};

// Inner margins (left, right, top, bottom) and fill of a panel.
struct PanelFrame {
  float left = 0, right = 0, top = 0, bottom = 0;
  Rgba fill;
};
PanelFrame panel_frame(PanelKind kind);

// Which of the three optional panels are shown.
struct PanelSwitches {
  bool browser = true;
  bool detail = true;
  bool keyboard = true;
};

// The rectangle of every panel (outer edges) for one frame.
struct PanelLayout {
  Rect menu, transport, status;
  Rect keyboard;  // the keyboard, or its strip
  Rect browser;   // the browser, or its strip
  Rect bottom;    // the bottom panel, or its strip
  Rect central;
  PanelSwitches shown;
};

inline constexpr float PANEL_MIN_HEIGHT = 20;
inline constexpr float STATUS_HEIGHT = 28;
inline constexpr float KEYBOARD_HEIGHT = 150;
inline constexpr float STRIP_HEIGHT = 30;
inline constexpr float BROWSER_WIDTH = 300;
inline constexpr float BROWSER_STRIP_WIDTH = 48;
inline constexpr float BOTTOM_HEIGHT = 285;
inline constexpr float TOGGLE_WIDTH = 30;
inline constexpr float TOGGLE_HEIGHT = 22;

// Lays the panels out in their order, each taking its space from what the earlier ones
// left. The top panels are as tall as their content (measured in the previous frame) plus
// margins, at least 20.
PanelLayout layout_panels(float width, float height, PanelSwitches shown,
                          float menu_content_height, float transport_content_height);

// The floating hide buttons of the keyboard, browser and bottom panel: their 30 x 22 rect.
Rect keyboard_hide_button(const Rect& keyboard_panel);
Rect browser_hide_button(const Rect& browser_panel);
Rect bottom_hide_button(const Rect& bottom_panel);

// The glyph button of a strip (panel_title_row), centred vertically in the strip's content.
Rect strip_show_button(const Rect& strip, PanelKind strip_kind);

}  // namespace quivertane
