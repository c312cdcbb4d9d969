/*
 * Connects the chosen MIDI port and writes the outcome, or the connection's error text, into the
 * status line.
 */
#include "midi_in/midi_input_menu.h"

#include "midi_in/midi_input_state.h"
#include "midi_in/midi_input.h"

namespace quivertane {

void choose_midi_input(std::string& status, MidiInputState& state, const std::string& name) {
  const Status connected = connect_midi_input(state, name);
  status = connected.ok() ? "MIDI input: " + name : "MIDI error: " + connected.error();
}

}  // namespace quivertane
