/*
 * Drives pointer play of the on-screen keys through app.keyboard_held_key. Each frame, a change of
 * pointed key releases the old live note before starting the new one.
 */
#include "keyboard/onscreen_keyboard.h"

#include "state/app_state.h"
#include "keyboard/live_notes.h"

namespace quivertane {

InstrumentId keyboard_instrument(const AppState& app) {
  const Track* t = track_at(app.project, app.current_track);
  return t ? t->instrument : AUDIO_TRACK;
}

void keyboard_pointer_step(AppState& app, std::optional<uint8_t> pointed) {
  if (!pointed) {
    release_keyboard_key(app);
    return;
  }
  if (app.keyboard_held_key == pointed) return;
  release_keyboard_key(app);
  // The pointer follows the keys even where nothing sounds (an audio track).
  live_note_on(app, *pointed);
  // Stored even on an audio track, so staying on one key starts nothing again.
  app.keyboard_held_key = pointed;
}

void release_keyboard_key(AppState& app) {
  if (!app.keyboard_held_key) return;
  const uint8_t key = *app.keyboard_held_key;
  app.keyboard_held_key.reset();
  live_note_off(app, key);
}

}  // namespace quivertane
