#pragma once
// The pen tool of the piano roll.
#include "state/app_state.h"

namespace quivertane {

// The P key and the pen button: turns the pen on or off and says how to use it.
void toggle_pen(AppState& app);

}  // namespace quivertane
