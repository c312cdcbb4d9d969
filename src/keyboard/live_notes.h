#pragma once
// Live notes as the application keeps them: which keys are held, the note each computer key
// started, the velocity latch and the notes a recording takes in. The voices themselves are
// the engine's (engine/live_notes.h). GUI thread only.
#include <cstddef>
#include <cstdint>

#include "state/app_state.h"

namespace quivertane {

inline constexpr float DEFAULT_VELOCITY = 0.8f;  // the velocity latch after every note-on

// Starts a held note of `key` on the current track (and opens a pending recorded note).
void live_note_on(AppState& app, uint8_t key);
// Releases every live voice of `key`, on any track, and closes its pending recorded note.
void live_note_off(AppState& app, uint8_t key);
// A quarter-second audition of `key` on a track's own instrument; nothing for audio tracks.
void preview_note(AppState& app, size_t track, uint8_t key);

// A computer key (toolkit key code) pressed as a piano key playing `key`; a repeat is ignored.
void piano_key_down(AppState& app, int code, uint8_t key);
// The release of a computer key: ends the note that key started, whatever changed since.
// Call it for every key release, whatever the modifiers or the keyboard focus; false when
// the key started no note.
bool piano_key_up(AppState& app, int code);

}  // namespace quivertane
