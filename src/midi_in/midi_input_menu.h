#pragma once
// The body of the "MIDI Input" submenu: refresh the port list, pick the port to connect.
#include <string>

namespace quivertane {

struct MidiInputState;

// Connects the named port and says so in `status` ("MIDI input: {}" or "MIDI error: {}").
void choose_midi_input(std::string& status, MidiInputState& state, const std::string& name);

// Draws the submenu's contents: "Refresh devices", then the ports (or "No MIDI device found").
// True when a port was chosen (the menu closes).
bool midi_input_menu(std::string& status, MidiInputState& state);

}  // namespace quivertane
