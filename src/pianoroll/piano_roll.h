#pragma once
// The piano roll of the selected MIDI clip in the bottom panel: its header row, the key
// column that auditions keys, the grid where notes are drawn, selected, moved, resized, cut
// and deleted, the keyboard commands and the velocity badges with their popup.
#include <cstdint>
#include <optional>
#include <vector>

#include "state/app_state.h"
#include "platform/gui_context.h"

namespace quivertane {

// The whole roll, every frame its tab is shown: header, layout, scroll and zoom, editing,
// painting, badges and popup, then the stored states.
void piano_roll_panel(AppState& app, GuiContext& ctx);

// One frame of the key column: `key` is the key under a button held on it, none otherwise.
// A new key ends the one held before; none ends it.
void roll_audition_step(AppState& app, std::optional<uint8_t> key);

// For every frame in which the roll's editing does not run (panel hidden, mixer tab, no MIDI
// clip shown): the auditioned key ends, a note drag ends and a selection rectangle is dropped,
// so nothing sounds on or edits later from a gesture the user can no longer see.
void end_roll_gestures(AppState& app, GuiContext& ctx);

// The roll's keyboard commands of this frame on a MIDI clip, taking the keys they match out of
// `input`; `working` is the frame's selection, which Ctrl+A and Esc change.
void run_roll_keys(AppState& app, size_t track, size_t clip, std::vector<size_t>& working, FrameInput& input);

}  // namespace quivertane
