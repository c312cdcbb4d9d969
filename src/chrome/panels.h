#pragma once
// The window's frame drawn each frame: the panels in their order with their fills, the hide
// buttons, the strips that show a hidden panel again, and the status line. Editor views are
// drawn into the panel bodies by their own modules.
#include <string>

#include "state/app_state.h"
#include "platform/gui_context.h"

namespace quivertane {

// The layout step of the frame: every panel, in order.
void layout_panels_step(AppState& app, GuiContext& ctx);

// A 30 x 22 glyph button standing for a panel at the bottom (vertical) or on the left.
bool icon_toggle_button(bool vertical, bool active, const std::string& tooltip);

// The toggle button on a white, shadowed backdrop (optional), floating above the panels.
bool floating_hide_button(const std::string& id, float x, float y, bool vertical,
                          const std::string& tooltip, bool backdrop);

// The glyph button followed by a grey label; either one clicked counts.
bool panel_show_chip(const std::string& label, const std::string& tooltip);

// A whole-strip row holding panel_show_chip, centred vertically.
bool panel_title_row(const std::string& label, const std::string& tooltip);

}  // namespace quivertane
