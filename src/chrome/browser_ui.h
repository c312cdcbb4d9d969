#pragma once
// The instrument browser in the left panel, and the pill-shaped toggle button it shares with
// the bottom panel's tabs.
#include "state/app_state.h"
#include "widgets/colors.h"
#include "platform/gui_context.h"

namespace quivertane {

// The browser card filling the rest of the panel, with its state kept between frames.
void browser_panel_body(AppState& app, GuiContext& ctx);

// A pill button: accent with white text when selected, else `fill` with dark text. True when clicked.
bool chip(const char* label, bool selected, Rgba fill, float text_size);

}  // namespace quivertane
