#pragma once
// Removing and moving tracks, as the timeline's header cards do. Both keep every stored track
// index pointing at the track it named where that track still exists.
#include <cstddef>

#include "edit/clip_ops.h"
#include "state/app_state.h"

namespace quivertane {

// Where a stored track index `x` ends up after the track at `from` is taken out and put back
// so that it lands at index `to`; indices between the two shift by one towards `from`.
size_t moved_track_index(size_t x, size_t from, size_t to);

// The header's delete: remove_track with the status line kept.
inline bool delete_track(AppState& app, size_t index) { return remove_track(app, index, StatusLine::Keep); }

// Moves track `from` to index `to` as one undoable edit, mapping the current track and the
// selection's track with it; status "Track moved.". Ignored when either index names no track
// or they are equal.
bool move_track(AppState& app, size_t from, size_t to);

}  // namespace quivertane
