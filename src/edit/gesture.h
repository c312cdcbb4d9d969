#pragma once
// The one shape of every pointer edit: begin (the caller's checks passed; one undo snapshot,
// taken only when the change will happen; the project generation and the items noted), update
// (change, publish), end, abandon. Only the gesture's own updates leave the generation where
// it was: anything else that changed the project since (another input of the same frame, an
// assistant's edit, undo, open, new) abandons it, untouched, for the rest of its press.
// GUI thread only.
#include "edit/command.h"
#include "platform/gui_context.h"
#include "state/app_state.h"

namespace quivertane {

// When the gesture's undo snapshot is taken.
enum class GestureUndo : uint8_t {
  Now,      // at the begin: the drag changes the project from its first frame
  Taken,    // the command that began it took it (a clip or note the pen created)
  None,     // never: the gesture changes interface state, or publishes without undo
};

// Begins `key`, replacing any gesture still open.
void begin_gesture(AppState& app, const GestureKey& key, GestureUndo undo);

// Whether `key` is the open gesture and nothing else changed the project since it began;
// a gesture that finds the project changed is abandoned here.
bool gesture_current(AppState& app, const GestureKey& key);

// One frame of `key`: `change()` and a publish while it is current; false (nothing done)
// once it is abandoned.
template <class Change>
bool update_gesture(AppState& app, const GestureKey& key, Change&& change) {
  if (!gesture_current(app, key)) return false;
  change();
  publish_project(app);
  return true;
}

// The pointer let go: `key` ends (nothing is pushed or published).
void end_gesture(AppState& app, const GestureKey& key);
// Ends whatever gesture is open.
void abandon_gesture(AppState& app);

// The begin-or-continue step of control_gesture below.
bool continue_control_gesture(AppState& app, GuiContext& ctx, const GestureKey& key);

// A continuous control's change this frame (fader, knob, velocity field, clip-length field):
// the first change of a pointer press begins `key` with its snapshot, later ones update it
// (`change()` publishes itself). False and nothing done once something else changed the
// project: the control then leaves the song alone until every pointer button is up, when
// the bottom panel ends the press (end_undo_gesture).
template <class Change>
bool control_gesture(AppState& app, GuiContext& ctx, const GestureKey& key, Change&& change) {
  if (!continue_control_gesture(app, ctx, key)) return false;
  change();
  return true;
}


}  // namespace quivertane
