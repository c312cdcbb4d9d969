#pragma once
// The keyboard of one frame: letter keys played as a small piano on the current track, and the
// keys and modifier combinations of the command table that run the program's commands.
#include <cstdint>
#include <optional>

#include "state/app_state.h"
#include "keyboard/keyboard_layout.h"
#include "platform/gui_context.h"

namespace quivertane {

// Runs this frame's key events in order, then its typed characters that run a command ("?",
// the help window). Call it every frame: while a text field is being edited only the releases
// of note letters are handled, so no note is left sounding.
void handle_keys(AppState& app, GuiContext& ctx);

}  // namespace quivertane
