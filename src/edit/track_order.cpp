/*
 * Moves a track within the project's track list as one undoable edit. It then passes the stored
 * current-track index and the selection's track index through moved_track_index, so that both
 * still name the tracks they named before.
 */
#include "edit/track_order.h"

#include <cstddef>
#include <iterator>

#include "edit/command.h"
#include "edit/undo.h"

namespace quivertane {

size_t moved_track_index(size_t x, size_t from, size_t to) {
  if (x == from) return to;
  // With from 1 and to 3, x 2 becomes 1, x 3 becomes 2 and x 1 becomes 3.
  if (from < to && from < x && x <= to) return x - 1;
  if (from > to && to <= x && x < from) return x + 1;
  return x;
}

bool move_track(AppState& app, size_t from, size_t to) {
  auto& tracks = app.project.tracks;
  const size_t n = tracks.size();
  if (from >= n || to >= n || from == to) return false;
  apply_edit(app, [&] {
    Track moving = std::move(tracks[from]);
    tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(from));
    tracks.insert(tracks.begin() + static_cast<std::ptrdiff_t>(to), std::move(moving));
    app.current_track = moved_track_index(app.current_track, from, to);
    if (app.selection.has_clip) app.selection.track = moved_track_index(app.selection.track, from, to);
  });
  app.status = "Track moved.";
  return true;
}

}  // namespace quivertane
