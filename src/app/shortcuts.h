#pragma once
// The keyboard of one frame: letter keys played as a small piano on the current track, and a
// fixed table of keys and modifier combinations that run the program's commands.
#include <cstdint>
#include <optional>

#include "app/app_state.h"
#include "platform/gui_context.h"

namespace quivertane {

inline constexpr int32_t MIN_KEYBOARD_OCTAVE = 0;
inline constexpr int32_t MAX_KEYBOARD_OCTAVE = 6;

// The semitone offset of a note letter (A 12, W 13, ... L 26); none for any other key.
std::optional<int> note_key_semitone(Key key);

// The MIDI key a note letter plays: its offset + 12 x `octave`, clamped to 0..127.
uint8_t note_letter_key(int semitone, int32_t octave);

// Runs this frame's key events in order, then its typed "?" (the help window). Call it every
// frame: while a text field is being edited only the releases of note letters are handled,
// so no note is left sounding.
void handle_keys(AppState& app, GuiContext& ctx);

}  // namespace quivertane
