#pragma once
// One frame of the application: called once per frame by the runner, between the toolkit's
// new frame and its rendering.
#include "state/app_state.h"
#include "platform/gui_context.h"

namespace quivertane {

// Engine sync, metronome, repaint, MIDI and MCP drains, dropped files, keyboard, panels,
// help window and the instrument drag, in that order.
void update_app(AppState& app, GuiContext& ctx);

// The help window, while `help_open`; its close button clears the flag.
void help_window_step(AppState& app);

}  // namespace quivertane
