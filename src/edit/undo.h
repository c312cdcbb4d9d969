#pragma once
// Whole-project undo: each entry holds the whole project, sharing with the entry before it
// every track, clip and run of notes that did not change (audio shared by handle).
// Everything here runs on the GUI thread.
#include <cstddef>

#include "state/app_state.h"
#include "platform/gui_context.h"
#include "platform/widget_store.h"

namespace quivertane {

// How many snapshots the undo stack keeps; the oldest is dropped beyond this.
inline constexpr size_t UNDO_DEPTH = 100;

// Where the "this pointer gesture already has its snapshot" flag lives in the temporary store.
inline constexpr WidgetId UNDO_GESTURE_ID = widget_id("quivertane.undo.gesture");

// Saves the current project before a change: appends a snapshot, keeps the newest 100, empties redo.
void push_undo(AppState& app);

// Steps back one snapshot (nothing at all when there is none), repairs indices, publishes.
void undo(AppState& app);

// Steps forward one undone snapshot (nothing at all when there is none), repairs, publishes.
void redo(AppState& app);

// push_undo unless this pointer press already took a snapshot; then marks the press. A
// continuous control of the press begins its gesture here (edit/gesture.h).
void push_undo_once_per_gesture(AppState& app, GuiContext& ctx);

// Ends the current press: the next push_undo_once_per_gesture takes a new snapshot.
// The bottom panel calls it every frame it is shown with no pointer button held.
void end_undo_gesture(GuiContext& ctx);

// Records that the project was replaced (open, new project): bumps project_generation.
// push_undo, undo and redo call it themselves, so a drag reads the counter after its own push_undo.
void note_project_replaced(AppState& app);

}  // namespace quivertane
