#pragma once
// The MIDI export command of the File and Export menus.
#include "state/app_state.h"

namespace quivertane {

// Asks for a file and writes the project's notes there as a Standard MIDI File.
void export_midi(AppState& app);

}  // namespace quivertane
