#include "engine/live_notes.h"

#include <memory>
#include <mutex>
#include <vector>

#include "engine/voice.h"
#include "model/numeric.h"

namespace quivertane {

// One gathered operation: a voice to add, or a key whose live voices release.
struct LiveNoteOp {
  bool start = false;
  uint8_t key = 0;
  std::unique_ptr<Voice> voice;  // for a start; built outside the lock
};

struct LiveNoteOps {
  std::vector<LiveNoteOp> ops;
};

namespace {

void release_key(Renderer& renderer, uint8_t key) {
  // One pass over every track: the note ends where it started even if the current track changed.
  for (Voice& v : renderer.voices)
    if (v.live && v.key == key) release_voice(v);
}

// One append under the engine lock (the voice is built before it); the next callback renders it.
void start_voice(EngineShared& engine, size_t track, InstrumentId instrument, uint8_t key,
                 uint64_t frames_to_release, float gain, bool live) {
  auto voice = std::make_unique<Voice>(make_voice(instrument, key, gain, track, 0, frames_to_release, live));
  if (engine.live_batch) {
    engine.live_batch->ops.push_back({true, key, std::move(voice)});
    return;
  }
  std::lock_guard lock(engine.mutex);
  add_voice(engine.renderer, *voice);
}

}  // namespace

void start_live_voice(EngineShared& engine, size_t track, InstrumentId instrument, uint8_t key) {
  start_voice(engine, track, instrument, key, HELD_UNTIL_RELEASED, LIVE_NOTE_GAIN, true);
}

void release_live_voices(EngineShared& engine, uint8_t key) {
  if (engine.live_batch) {
    engine.live_batch->ops.push_back({false, key, nullptr});
    return;
  }
  std::lock_guard lock(engine.mutex);
  release_key(engine.renderer, key);
}

void preview_note_on(const EngineSharedPtr& engine, size_t track, InstrumentId instrument,
                     uint8_t key, float sample_rate) {
  if (!engine) return;
  const float frames = sample_rate * PREVIEW_SECONDS;  // a 32-bit product, as every rate is
  start_voice(*engine, track, instrument, key, saturating_cast<uint64_t>(frames), PREVIEW_GAIN, false);
}

LiveNoteBatch::LiveNoteBatch(EngineShared* engine) {
  if (!engine || engine->live_batch) return;
  engine->live_batch = new LiveNoteOps;
  engine_ = engine;
}

LiveNoteBatch::~LiveNoteBatch() {
  if (!engine_) return;
  std::unique_ptr<LiveNoteOps> gathered(engine_->live_batch);
  engine_->live_batch = nullptr;
  if (gathered->ops.empty()) return;
  {
    std::lock_guard lock(engine_->mutex);
    for (const LiveNoteOp& op : gathered->ops) {
      if (op.start) {
        add_voice(engine_->renderer, *op.voice);
      } else {
        release_key(engine_->renderer, op.key);
      }
    }
  }
  // `gathered` and its voices are freed here, after the unlock.
}

}  // namespace quivertane
