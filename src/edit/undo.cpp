#include "edit/undo.h"

#include <utility>

#include "edit/command.h"

namespace quivertane {

void note_project_replaced(AppState& app) { ++app.project_generation; }

void push_undo(AppState& app) {
  // The project differs from the newest entry by the last edit at most: share the rest.
  UndoSnapshot snapshot = make_undo_snapshot(app.project, app.undo_stack.empty() ? nullptr : &app.undo_stack.back());
  app.undo_stack.push_back(std::move(snapshot));
  if (app.undo_stack.size() > UNDO_DEPTH)
    app.undo_stack.erase(app.undo_stack.begin(), app.undo_stack.end() - UNDO_DEPTH);
  app.redo_stack.clear();
  note_project_replaced(app);
}

namespace {

// Moves the newest entry of `from` into the project and the replaced project onto `to`.
void step(AppState& app, std::vector<UndoSnapshot>& from, std::vector<UndoSnapshot>& to) {
  if (from.empty()) return;
  Project restored = restore_project(from.back());
  to.push_back(make_undo_snapshot(app.project, &from.back()));
  from.pop_back();
  app.project = std::move(restored);
  repair_references(app);
  note_project_replaced(app);
  publish_project(app);
}

}  // namespace

void undo(AppState& app) { step(app, app.undo_stack, app.redo_stack); }

void redo(AppState& app) { step(app, app.redo_stack, app.undo_stack); }

}  // namespace quivertane
