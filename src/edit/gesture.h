#pragma once
// The one shape of every pointer edit: begin (the caller's checks passed; one undo snapshot,
// taken only when the change will happen; the project generation noted, and the drag with
// what its frames need), update (change, publish), end, abandon. Only the gesture's own
// updates leave the generation where it was: anything else that changed the project since
// (another input of the same frame, an assistant's edit, undo, open, new) abandons it,
// untouched, for the rest of its press. The open gesture (AppState::gesture) is the only
// record of a drag: a view keeps nothing of one and finds it again by its kind.
// GUI thread only.
#include <variant>

#include "edit/command.h"
#include "platform/gui_context.h"
#include "platform/widget_store.h"
#include "state/app_state.h"

namespace quivertane {

// When the gesture's undo snapshot is taken.
enum class GestureUndo : uint8_t {
  Now,      // at the begin: the drag changes the project from its first frame
  Taken,    // the command that began it took it (a clip or note the pen created)
  None,     // never: the gesture changes interface state, or publishes without undo
};

// Begins `drag`, replacing any gesture still open.
void begin_gesture(AppState& app, GestureDrag drag, GestureUndo undo);

// Whether the open gesture, whatever it is, was not abandoned and nothing else changed the
// project since it began; a gesture that finds the project changed is abandoned here.
bool open_gesture_current(AppState& app);

// The same for the open gesture being exactly `drag`.
bool gesture_current(AppState& app, const GestureDrag& drag);

// The open gesture's drag when it is a `Drag` and open_gesture_current; null otherwise.
template <class Drag>
Drag* current_gesture(AppState& app) {
  Drag* d = std::get_if<Drag>(&app.gesture.drag);
  return d && open_gesture_current(app) ? d : nullptr;
}

// The open gesture's drag when it is a `Drag` that was not abandoned, without looking at the
// project: what a cursor or a painting shows before the frame's handling looked.
template <class Drag>
const Drag* open_gesture(const AppState& app) {
  return app.gesture.abandoned ? nullptr : std::get_if<Drag>(&app.gesture.drag);
}

// The pointer let go: the open gesture ends when it is a `Drag` (nothing is pushed or published).
template <class Drag>
void end_gesture(AppState& app) {
  if (std::holds_alternative<Drag>(app.gesture.drag)) app.gesture = Gesture{};
}

// The same when the open gesture is exactly `drag`.
void end_gesture(AppState& app, const GestureDrag& drag);

// Ends whatever gesture is open.
void abandon_gesture(AppState& app);

// Where the "this pointer press began its control's gesture" flag lives in the temporary store.
inline constexpr WidgetId UNDO_GESTURE_ID = widget_id("quivertane.undo.gesture");

// The begin-or-continue step of control_gesture below.
bool continue_control_gesture(AppState& app, GuiContext& ctx, const GestureDrag& press);

// A continuous control's change this frame (fader, knob, velocity field, clip-length field):
// the first change of a pointer press begins `press` with its snapshot, later ones update it
// (`change()` publishes itself). False and nothing done once something else changed the
// project: the control then leaves the song alone until every pointer button is up, when
// the bottom panel ends the press (end_undo_gesture).
template <class Change>
bool control_gesture(AppState& app, GuiContext& ctx, const GestureDrag& press, Change&& change) {
  if (!continue_control_gesture(app, ctx, press)) return false;
  change();
  return true;
}

// Ends the current press: the next control's change begins a new gesture with its snapshot.
// The bottom panel calls it every frame it is shown with no pointer button held.
void end_undo_gesture(GuiContext& ctx);

// The project as it is now, for a menu or popup that names tracks or notes by index.
ProjectMark mark_project(const AppState& app);
// Whether the project was replaced since `mark` (an undo, an assistant's edit, a deletion):
// what the menu or popup names may now be something else.
bool project_replaced_since(const AppState& app, ProjectMark mark);

}  // namespace quivertane
