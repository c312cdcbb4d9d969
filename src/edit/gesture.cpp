/*
 * Keeps the single open gesture in AppState. A begin records the drag with the project generation
 * it sees. Each check compares that generation, and on a mismatch marks the gesture abandoned, so
 * it stays refused until a new begin replaces it.
 */
#include "edit/gesture.h"

#include <utility>
#include <variant>

#include "edit/undo.h"

namespace quivertane {

void begin_gesture(AppState& app, GestureDrag drag, GestureUndo undo) {
  if (undo == GestureUndo::Now) push_undo(app);
  // Read after the gesture's own snapshot: from here on only others move the generation.
  app.gesture = Gesture{std::move(drag), app.project_generation, false};
}

bool open_gesture_current(AppState& app) {
  Gesture& g = app.gesture;
  if (g.abandoned || std::holds_alternative<std::monostate>(g.drag)) return false;
  if (g.generation == app.project_generation) return true;
  g.abandoned = true;
  return false;
}

bool gesture_current(AppState& app, const GestureDrag& drag) {
  return app.gesture.drag == drag && open_gesture_current(app);
}

void end_gesture(AppState& app, const GestureDrag& drag) {
  // Ends the gesture only when it is exactly this drag.
  if (app.gesture.drag == drag) app.gesture = Gesture{};
}

void abandon_gesture(AppState& app) { app.gesture = Gesture{}; }

bool continue_control_gesture(AppState& app, GuiContext& ctx, const GestureDrag& press) {
  const bool pressed = ctx.temp.get_or<bool>(UNDO_GESTURE_ID, false);
  // The gesture continues only when this press already began it and the open drag is still the
  // same one. Any other case begins a fresh gesture with its own snapshot and sets the press flag.
  if (pressed && app.gesture.drag == press) return gesture_current(app, press);
  begin_gesture(app, press, GestureUndo::Now);
  ctx.temp.set<bool>(UNDO_GESTURE_ID, true);
  return true;
}

void end_undo_gesture(GuiContext& ctx) { ctx.temp.remove(UNDO_GESTURE_ID); }

ProjectMark mark_project(const AppState& app) { return {app.project_generation}; }

bool project_replaced_since(const AppState& app, ProjectMark mark) {
  return mark.generation != app.project_generation;
}

}  // namespace quivertane
