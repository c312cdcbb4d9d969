#pragma once
// Esc with a menu or popup open: it closes them and does nothing else in that press.
#include "platform/gui_context.h"
#include "state/app_state.h"

namespace quivertane {

// Before the frame's keys are handled: when Esc was pressed and a menu, drop-down, context menu
// or the velocity popup showed in the last frame, closes them all and takes the press out of
// this frame's input, so that it neither turns the pen off nor empties the note selection.
// A count-in keeps the press (its overlay lies over everything and Esc cancels it), and so does
// a text field being edited (Esc gives back its text).
void escape_closes_popups(const AppState& app, GuiContext& ctx);

}  // namespace quivertane
