#pragma once
// A MIDI message as the GUI thread sees it.
#include <cstdint>
#include <variant>

namespace quivertane {

struct MidiNoteOn {
  uint8_t key;
  float velocity;  // third byte / 127, in (0, 1]
  bool operator==(const MidiNoteOn&) const = default;
};
struct MidiNoteOff {
  uint8_t key;
  bool operator==(const MidiNoteOff&) const = default;
};
using MidiInEvent = std::variant<MidiNoteOn, MidiNoteOff>;

}  // namespace quivertane
