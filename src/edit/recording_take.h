#pragma once
// A recording's edits of its clip. The recording's start adds the clip as one undo step
// (add_midi_clip); the clip's growth while it runs and the take written at its stop take
// none of their own, so that one undo removes the whole recording. GUI thread only.
#include <cstddef>
#include <vector>

#include "state/app_state.h"

namespace quivertane {

// Whole bars covering `span` beats, at least one; a span that is not a number gives one bar.
Beat whole_bars(Beat span);

// The clip's length as it follows the playhead: set when it differs by more than 0.00001
// beat, with no undo step and no publish (the engine gets the clip with its take at the
// stop). True when it changed; false for a clip that is not a MIDI clip.
bool set_recording_clip_length(AppState& app, size_t track, size_t clip, Beat length);

// The stop: the take's notes (starts relative to the clip) replace the MIDI clip's content,
// and its length becomes the whole bars covering them (kept when there are none); published,
// no undo step. Status "Recording finished. Recorded {count} notes. Ctrl+Z to undo."
void write_take(AppState& app, size_t track, size_t clip, std::vector<Note> notes);

}  // namespace quivertane
