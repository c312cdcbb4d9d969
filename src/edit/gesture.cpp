#include "edit/gesture.h"

#include "edit/undo.h"

namespace quivertane {

void begin_gesture(AppState& app, const GestureKey& key, GestureUndo undo) {
  if (undo == GestureUndo::Now) push_undo(app);
  // Read after the gesture's own snapshot: from here on only others move the generation.
  app.gesture = Gesture{key, app.project_generation, false};
}

bool gesture_current(AppState& app, const GestureKey& key) {
  Gesture& g = app.gesture;
  if (!(g.key == key) || g.abandoned) return false;
  if (g.generation == app.project_generation) return true;
  g.abandoned = true;
  return false;
}

void end_gesture(AppState& app, const GestureKey& key) {
  if (app.gesture.key == key) app.gesture = Gesture{};
}

void abandon_gesture(AppState& app) { app.gesture = Gesture{}; }

bool continue_control_gesture(AppState& app, GuiContext& ctx, const GestureKey& key) {
  const bool pressed = ctx.temp.get_or<bool>(UNDO_GESTURE_ID, false);
  if (pressed && app.gesture.key == key) return gesture_current(app, key);
  begin_gesture(app, key, GestureUndo::Now);
  ctx.temp.set<bool>(UNDO_GESTURE_ID, true);
  return true;
}

// A control that names no item: the first call of a press takes the snapshot.
void push_undo_once_per_gesture(AppState& app, GuiContext& ctx) {
  if (ctx.temp.get_or<bool>(UNDO_GESTURE_ID, false)) return;
  continue_control_gesture(app, ctx, GestureKey{GestureKind::Control});
}

void end_undo_gesture(GuiContext& ctx) { ctx.temp.remove(UNDO_GESTURE_ID); }

}  // namespace quivertane
