#pragma once
// Notes that do not come from a clip: live notes of held keys and short previews. They are
// voices pushed straight into the engine's renderer under its mutex, on the GUI thread.
#include <cstddef>
#include <cstdint>

#include "engine/engine_shared.h"
#include "model/instruments.h"

namespace quivertane {

struct AppState;

inline constexpr float LIVE_NOTE_GAIN = 0.85f;
inline constexpr float PREVIEW_GAIN = 0.8f;
inline constexpr float PREVIEW_SECONDS = 0.25f;
inline constexpr float DEFAULT_VELOCITY = 0.8f;  // the velocity latch after every note-on
inline constexpr double MIN_RECORDED_LENGTH = 0.0625;  // beats

// Starts a held note of `key` on the current track (and opens a pending recorded note).
void live_note_on(AppState& app, uint8_t key);
// Releases every live voice of `key`, on any track, and closes its pending recorded note.
void live_note_off(AppState& app, uint8_t key);
// A quarter-second audition of `key` on a track's own instrument; nothing for audio tracks.
void preview_note(AppState& app, size_t track, uint8_t key);
// A quarter-second audition with an explicit instrument, rendered into that track's channel.
void preview_note_on(const EngineSharedPtr& engine, size_t track, InstrumentId instrument,
                     uint8_t key, float sample_rate);

// A computer key (toolkit key code) pressed as a piano key playing `key`; a repeat is ignored.
void piano_key_down(AppState& app, int code, uint8_t key);
// The release of a computer key: ends the note that key started, whatever changed since.
// Call it for every key release, whatever the modifiers or the keyboard focus; false when
// the key started no note.
bool piano_key_up(AppState& app, int code);

}  // namespace quivertane
