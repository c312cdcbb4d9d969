#pragma once
// The row above the roll: clip name, scale selector, the snapping hint and the keyboard
// octave stepper. Drawing code; the caller opens the row.
#include <cstdint>
#include <string>

namespace quivertane {

void piano_roll_header(const std::string& clip_name, uint8_t& scale, uint8_t& root, int32_t& keyboard_octave);
// The drop-downs' contents: one entry per root key or scale, the current one selected.
void root_key_entries(uint8_t& root);
void scale_entries(uint8_t& scale);
// "−", "Keyboard octave {}", "+", added from the cursor leftwards.
void roll_octave_stepper(int32_t& keyboard_octave);

}  // namespace quivertane
