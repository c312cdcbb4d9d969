/*
 * Turns key presses into live notes on the GUI side. A note-on uses up the velocity latch, starts
 * an engine voice when an engine exists, marks the key held and opens a pending recorded note. A
 * note-off undoes all three. Computer key codes map to the note they started, so a release ends
 * that note even if the octave or track has changed since.
 */
#include "keyboard/live_notes.h"

#include "engine/live_notes.h"
#include "record/recording.h"

namespace quivertane {
namespace {

const Track* instrument_track(const AppState& app, size_t index) {
  const Track* t = track_at(app.project, index);
  return t && !t->is_audio() ? t : nullptr;
}

// live_note_on, telling whether the note sounds.
bool start_live_note(AppState& app, uint8_t key) {
  // The latch is reset before the track check, so a refused note still uses up its velocity.
  const float velocity = app.next_velocity;
  app.next_velocity = DEFAULT_VELOCITY;  // a MIDI velocity applies to its own note only
  const Track* track = instrument_track(app, app.current_track);
  if (!track) return false;
  if (app.audio_output.engine) start_live_voice(*app.audio_output.engine, app.current_track, track->instrument, key);
  app.held_keys.insert(key);
  open_pending_note(app, key, velocity);
  return true;
}

}  // namespace

void live_note_on(AppState& app, uint8_t key) { (void)start_live_note(app, key); }

void live_note_off(AppState& app, uint8_t key) {
  app.held_keys.erase(key);
  if (app.audio_output.engine) release_live_voices(*app.audio_output.engine, key);
  close_pending_note(app, key);
}

void preview_note(AppState& app, size_t track, uint8_t key) {
  const Track* t = instrument_track(app, track);
  if (!t) return;
  preview_note_on(app.audio_output.engine, track, t->instrument, key, app.project.sample_rate);
}

void piano_key_down(AppState& app, int code, uint8_t key) {
  if (app.piano_notes.contains(code)) return;
  // The code is stored only when the note sounded, so piano_key_up returns false for a key pressed
  // on an audio track.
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
