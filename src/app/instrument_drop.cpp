#include "app/instrument_drop.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "arrangement/drop_target.h"
#include "edit/clip_ops.h"
#include "edit/track_instrument.h"

namespace quivertane {

Beat drop_clip_start(float pointer_x, const Rect& lanes, float px_per_beat, Beat scroll) {
  if (!(pointer_x >= lanes.min_x)) return 0;
  const float beats = (pointer_x - lanes.min_x) / px_per_beat;
  const Beat bar = std::floor((static_cast<Beat>(beats) + scroll) / 4);
  // A zoom of zero or a broken scroll gives no bar; the clip then starts at the song's start.
  return std::isfinite(bar) ? std::max(bar, 0.0) * 4 : 0;
}

void drop_dragged_instrument(AppState& app, std::optional<Point> pointer) {
  const InstrumentId id = app.dragged_instrument;
  app.dragged_instrument = AUDIO_TRACK;
  if (!pointer || id >= INSTRUMENT_COUNT) return;
  // Only the left and top edges cancel: a release right of the timeline maps to its rows, one
  // below it (over the panels beneath) makes a new last track.
  if (pointer->x < app.timeline_rect.min_x || pointer->y < app.timeline_rect.min_y) {
    app.status = DROP_CANCELLED;
    return;
  }
  const DropTarget target =
      instrument_drop_target_in(pointer->y, app.timeline_rect.max_y, app.lane_origin.min_y, app.timeline_vscroll,
                                app.project.tracks);
  if (target.kind == DropTarget::Kind::Replace) {
    set_track_instrument(app, target.index, id);
    return;
  }
  insert_instrument_track(app, target.index, id,
                          drop_clip_start(pointer->x, app.lane_origin, app.px_per_beat, app.timeline_scroll));
}

DragCardLayout drag_card_layout(Point p) {
  const float x = p.x + 16, y = p.y + 12, cy = y + 24;
  return {Rect{x - 2, y + 2, x + 202, y + 54}, Rect{x, y, x + 200, y + 48}, Rect{x + 7, cy - 17, x + 41, cy + 17},
          Point{x + 51, cy - 7}, Point{x + 51, cy + 9}};
}

}  // namespace quivertane
