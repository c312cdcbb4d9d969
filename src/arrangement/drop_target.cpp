/*
 * Maps a pointer height onto the track rows as an insert-or-replace target. The wrapper first
 * sends any height below the timeline to a new last track.
 */
#include "arrangement/drop_target.h"

#include <cmath>

namespace quivertane {

DropTarget instrument_drop_target(float pointer_y, float lanes_top, float vscroll, const std::vector<Track>& tracks) {
  const size_t n = tracks.size();
  // A height of 280 below the lanes' top with no scroll gives 2.5: row 2 at fraction 0.5, which
  // replaces track 2, or inserts at 3 if track 2 is audio.
  const float row = (pointer_y - lanes_top + vscroll) / TRACK_ROW_HEIGHT;
  if (row < 0) return DropTarget::insert(0);
  // Saturating: not a number counts as row 0, anything past the rows as the last gap.
  const float whole = std::floor(row);
  // The size_t cast only runs after both the NaN check and the bound check.
  const size_t i = std::isnan(whole) ? 0 : whole >= static_cast<float>(n) ? n : static_cast<size_t>(whole);
  if (i >= n) return DropTarget::insert(n);
  const float f = std::isnan(row) ? 0.0f : row - static_cast<float>(i);
  if (f < 0.25f) return DropTarget::insert(i);
  if (f > 0.75f) return DropTarget::insert(i + 1);
  // An audio track's middle half splits at 0.5, inserting above or below the row.
  if (tracks[i].is_audio()) return DropTarget::insert(f < 0.5f ? i : i + 1);
  return DropTarget::replace(i);
}

DropTarget instrument_drop_target_in(float pointer_y, float timeline_bottom, float lanes_top, float vscroll,
                                     const std::vector<Track>& tracks) {
  if (pointer_y > timeline_bottom) return DropTarget::insert(tracks.size());
  return instrument_drop_target(pointer_y, lanes_top, vscroll, tracks);
}

}  // namespace quivertane
