/*
 * Helpers edits call after changing the project: publish it to the engine when there is one, and
 * bring the current track and selections back into range.
 */
#include "edit/command.h"

#include <algorithm>

#include "engine/transport.h"

namespace quivertane {

void publish_project(AppState& app) {
  if (app.audio_output.engine) publish_project(*app.audio_output.engine, app.project);
}

void repair_references(AppState& app) {
  const size_t n = app.project.tracks.size();
  // With no tracks, the current track is 0.
  app.current_track = n == 0 ? 0 : std::min(app.current_track, n - 1);
  if (app.selection.has_clip && !clip_at(app.project, app.selection.track, app.selection.clip))
    app.selection = Selection::none();
  clear_note_selection(app);
}

void clear_note_selection(AppState& app) {
  app.focused_note.reset();
  app.selected_notes.clear();
}

}  // namespace quivertane
