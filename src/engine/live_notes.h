#pragma once
// Notes that do not come from a clip: voices of held keys and short previews, pushed straight
// into the engine's renderer under its mutex, on the GUI thread. Which key is held, and what it
// records, is the GUI's bookkeeping (keyboard/live_notes.h).
#include <cstddef>
#include <cstdint>

#include "engine/engine_shared.h"
#include "model/instruments.h"

namespace quivertane {

inline constexpr float LIVE_NOTE_GAIN = 0.85f;
inline constexpr float PREVIEW_GAIN = 0.8f;
inline constexpr float PREVIEW_SECONDS = 0.25f;

// Starts a voice of `key` on `track` that sounds until release_live_voices for that key.
void start_live_voice(EngineShared& engine, size_t track, InstrumentId instrument, uint8_t key);

// Lets every held live voice of `key`, on any track, begin its release.
void release_live_voices(EngineShared& engine, uint8_t key);

// A quarter-second audition with an explicit instrument, rendered into that track's channel.
void preview_note_on(const EngineSharedPtr& engine, size_t track, InstrumentId instrument,
                     uint8_t key, float sample_rate);

}  // namespace quivertane
