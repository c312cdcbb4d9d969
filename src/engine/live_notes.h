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

// Gathers the operations above made on the GUI thread while it lives (a frame's MIDI notes)
// and applies them in their order under one lock when it ends; the voices are built before.
// Without an engine, or inside another batch, it does nothing of its own.
class LiveNoteBatch {
 public:
  explicit LiveNoteBatch(EngineShared* engine);
  ~LiveNoteBatch();
  LiveNoteBatch(const LiveNoteBatch&) = delete;
  LiveNoteBatch& operator=(const LiveNoteBatch&) = delete;

 private:
  EngineShared* engine_ = nullptr;  // null: not the outermost batch
};

}  // namespace quivertane
