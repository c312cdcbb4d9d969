#pragma once
// The on-screen piano of the keyboard panel: a header with the current instrument and the
// octave stepper, and four octaves of keys played with the pointer as live notes.
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/instruments.h"

namespace quivertane {

struct AppState;

// The instrument the keyboard plays: the current track's, or AUDIO_TRACK without one.
InstrumentId keyboard_instrument(const AppState& app);
// One frame of pointer play. `pointed` is the key under the pointer while the primary button
// is held down on the keys, none otherwise; a change of key ends the old note before the
// new one starts, and none ends the held note.
void keyboard_pointer_step(AppState& app, std::optional<uint8_t> pointed);
// Ends the note the pointer holds, if any (also for frames in which the keys are not drawn).
void release_keyboard_key(AppState& app);

// The whole keyboard panel body, every frame while the panel is shown. `octave_keys` names the
// computer keys that step the octave too, as the command table has them ("Z / X").
void onscreen_keyboard(AppState& app, std::string_view octave_keys);
// The header row: title, instrument name or a hint, and the octave stepper at its right end,
// which names `octave_keys` after the octave.
void keyboard_header(InstrumentId instrument, int32_t& keyboard_octave, std::string_view octave_keys);
// The octave stepper, laid out from the current cursor leftwards: minus, label, plus. The label
// is `prefix`, the octave, then `suffix`; `id` tells the buttons of two steppers apart.
void keyboard_octave_stepper(int32_t& keyboard_octave, const char* prefix = "Octave ", const char* suffix = "",
                             const char* id = "");

}  // namespace quivertane
