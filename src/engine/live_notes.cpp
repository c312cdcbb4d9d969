#include "engine/live_notes.h"

#include <mutex>

#include "engine/voice.h"
#include "model/numeric.h"

namespace quivertane {
namespace {

// One append under the engine lock (the voice is built before it); the next callback renders it.
void start_voice(EngineShared& engine, size_t track, InstrumentId instrument, uint8_t key,
                 uint64_t frames_to_release, float gain, bool live) {
  Voice voice = make_voice(instrument, key, gain, track, 0, frames_to_release, live);
  std::lock_guard lock(engine.mutex);
  engine.renderer.voices.push_back(voice);
}

}  // namespace

void start_live_voice(EngineShared& engine, size_t track, InstrumentId instrument, uint8_t key) {
  start_voice(engine, track, instrument, key, HELD_UNTIL_RELEASED, LIVE_NOTE_GAIN, true);
}

void release_live_voices(EngineShared& engine, uint8_t key) {
  // One pass over every track: the note ends where it started even if the current track changed.
  std::lock_guard lock(engine.mutex);
  for (Voice& v : engine.renderer.voices)
    if (v.live && v.key == key) release_voice(v);
}

void preview_note_on(const EngineSharedPtr& engine, size_t track, InstrumentId instrument,
                     uint8_t key, float sample_rate) {
  if (!engine) return;
  const float frames = sample_rate * PREVIEW_SECONDS;  // a 32-bit product, as every rate is
  start_voice(*engine, track, instrument, key, saturating_cast<uint64_t>(frames), PREVIEW_GAIN, false);
}

}  // namespace quivertane
