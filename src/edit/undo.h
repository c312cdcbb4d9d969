#pragma once
// Whole-project undo: each entry holds the whole project, sharing with the entry before it
// every track, clip and run of notes that did not change (audio shared by handle).
// Everything here runs on the GUI thread.
#include <cstddef>

#include "state/app_state.h"

namespace quivertane {

// How many snapshots the undo stack keeps; the oldest is dropped beyond this.
inline constexpr size_t UNDO_DEPTH = 100;

// Saves the current project before a change: appends a snapshot, keeps the newest 100, empties redo.
void push_undo(AppState& app);

// Steps back one snapshot (nothing at all when there is none), repairs indices, publishes.
void undo(AppState& app);

// Steps forward one undone snapshot (nothing at all when there is none), repairs, publishes.
void redo(AppState& app);

// Records that the project was replaced (open, new project): bumps project_generation.
// push_undo, undo and redo call it themselves, so a drag reads the counter after its own push_undo.
void note_project_replaced(AppState& app);

}  // namespace quivertane
