#include "engine/live_notes.h"

#include <mutex>

#include "app/app_state.h"
#include "engine/voice.h"
#include "model/numeric.h"
#include "record/recording.h"

namespace quivertane {
namespace {

struct VoiceStart {
  size_t track;
  InstrumentId instrument;
  uint8_t key;
  uint64_t frames_to_release;
  float gain;
  bool live;
};

// One append under the engine lock (the voice is built before it); the next callback renders it.
void start_voice(EngineShared& engine, const VoiceStart& v) {
  Voice voice = make_voice(v.instrument, v.key, v.gain, v.track, 0, v.frames_to_release, v.live);
  std::lock_guard lock(engine.mutex);
  add_voice(engine.renderer, voice);
}

// One pass under the engine lock, over every track: the note ends where it started even if
// the current track changed meanwhile.
void release_live_key(EngineShared& engine, uint8_t key) {
  std::lock_guard lock(engine.mutex);
  for (Voice& v : engine.renderer.voices)
    if (v.live && v.key == key) release_voice(v);
}

const Track* instrument_track(const AppState& app, size_t index) {
  const Track* t = track_at(app.project, index);
  return t && !t->is_audio() ? t : nullptr;
}

// live_note_on, telling whether the note sounds.
bool start_live_note(AppState& app, uint8_t key) {
  const float velocity = app.next_velocity;
  app.next_velocity = DEFAULT_VELOCITY;  // a MIDI velocity applies to its own note only
  const Track* track = instrument_track(app, app.current_track);
  if (!track) return false;
  if (app.audio_output.engine)
    start_voice(*app.audio_output.engine,
                {app.current_track, track->instrument, key, HELD_UNTIL_RELEASED,
                 LIVE_NOTE_GAIN, true});
  app.held_keys.insert(key);
  open_pending_note(app, key, velocity);
  return true;
}

}  // namespace

void live_note_on(AppState& app, uint8_t key) { (void)start_live_note(app, key); }

void live_note_off(AppState& app, uint8_t key) {
  app.held_keys.erase(key);
  if (app.audio_output.engine) release_live_key(*app.audio_output.engine, key);
  close_pending_note(app, key);
}

void preview_note(AppState& app, size_t track, uint8_t key) {
  const Track* t = instrument_track(app, track);
  if (!t) return;
  preview_note_on(app.audio_output.engine, track, t->instrument, key, app.project.sample_rate);
}

void preview_note_on(const EngineSharedPtr& engine, size_t track, InstrumentId instrument,
                     uint8_t key, float sample_rate) {
  if (!engine) return;
  const float frames = sample_rate * PREVIEW_SECONDS;  // a 32-bit product, as every rate is
  start_voice(*engine, {track, instrument, key, saturating_cast<uint64_t>(frames), PREVIEW_GAIN, false});
}

void piano_key_down(AppState& app, int code, uint8_t key) {
  if (app.piano_notes.contains(code)) return;
  if (start_live_note(app, key)) app.piano_notes.emplace(code, key);
}

bool piano_key_up(AppState& app, int code) {
  const auto it = app.piano_notes.find(code);
  if (it == app.piano_notes.end()) return false;
  const uint8_t key = it->second;
  app.piano_notes.erase(it);
  live_note_off(app, key);
  return true;
}

}  // namespace quivertane
