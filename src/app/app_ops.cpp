/*
 * Operations that several commands share: publishing the project to the engine when one exists,
 * pulling the current track and selections back into range after edits, and toggling the pen with
 * a status hint.
 */
#include "app/app_ops.h"

#include "engine/transport.h"

namespace quivertane {

void publish_project(AppState& app) {
  if (app.audio_output.engine) publish_project(*app.audio_output.engine, app.project);
}

void repair_references(AppState& app) {
  const size_t n = app.project.tracks.size();
  // Five tracks and current_track 7 give 4; no tracks give 0, so n - 1 never wraps below zero.
  app.current_track = n == 0 ? 0 : std::min(app.current_track, n - 1);
  if (app.selection.has_clip && !clip_at(app.project, app.selection.track, app.selection.clip))
    app.selection = Selection::none();
  app.focused_note.reset();
  app.selected_notes.clear();
}

void toggle_pen(AppState& app) {
  app.pen_mode = !app.pen_mode;
  app.status = app.pen_mode ? "Pen on: click or drag in the piano roll to draw notes. Pick Grid / Size, "
                              "or just drag. P or Esc to leave."
                            : "Pen off.";
}

}  // namespace quivertane
