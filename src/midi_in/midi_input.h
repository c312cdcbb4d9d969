#pragma once
// MIDI input: turning messages into note events, the port list and the one connection.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "midi_in/midi_channel.h"
#include "midi_in/midi_event.h"
#include "model/result.h"
#include "platform/repaint.h"

namespace quivertane {

struct MidiInputState;

// The note event a message carries, if any: Note On/Off on every channel, velocity 0 as off;
// none for a message whose key or velocity byte has the top bit set (no MIDI data byte).
std::optional<MidiInEvent> parse_midi_message(const uint8_t* bytes, size_t size);

// Runs on the device layer's thread for every message (with JACK, inside the sound server's
// cycle): sends its note event, if any, and asks for a repaint. Atomic operations only: no
// lock, no allocation, and at most one wake-up of the GUI until its next frame (see
// RepaintScheduler). The time stamp is not used.
void midi_input_callback(const MidiEventSender& events, RepaintHandle* repaint, double timestamp,
                         const uint8_t* bytes, size_t size);

// Replaces the port names by those of the input ports present now (unreadable ones skipped).
void refresh_midi_inputs(MidiInputState& state);

// Closes the current connection, then connects the port of that exact name.
Status connect_midi_input(MidiInputState& state, const std::string& name);

// Start-up: list the ports and connect the first one, saying nothing either way.
void connect_first_midi_input(MidiInputState& state);

}  // namespace quivertane
