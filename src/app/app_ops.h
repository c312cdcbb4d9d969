#pragma once
// Operations on the application state that many commands share.
#include "app/app_state.h"

namespace quivertane {

// Publishes a copy of the open project to the engine.
void publish_project(AppState& app);

// After a change that removes or replaces tracks or clips: current track back in range,
// a clip selection out of range cleared, the note selection emptied.
void repair_references(AppState& app);

// The P key and the pen button: turns the pen on or off and says how to use it.
void toggle_pen(AppState& app);

}  // namespace quivertane
