#pragma once
// The end of an instrument drag from the browser: the card that follows the pointer, and what
// a release means (a new track, a changed instrument, or nothing).
#include <optional>

#include "state/app_state.h"
#include "model/project.h"
#include "platform/gui_context.h"
#include "platform/rect.h"

namespace quivertane {

inline constexpr const char* DROP_CANCELLED = "Drop cancelled.";

// The first beat of the bar under pointer x in the lanes `lanes`; 0 over the track headers.
Beat drop_clip_start(float pointer_x, const Rect& lanes, float px_per_beat, Beat scroll);

// The release of the dragged instrument at `pointer` (none: the pointer is not known); the drag
// is over afterwards in every case.
void drop_dragged_instrument(AppState& app, std::optional<Point> pointer);

// The drag card's rectangles for the pointer at `p`.
struct DragCardLayout {
  Rect shadow, card, icon;
  Point name_left_centre, category_left_centre;  // left edge and vertical centre of each text
};
DragCardLayout drag_card_layout(Point p);

// Every frame while an instrument is dragged: the grabbing cursor, the card, the drop on a
// release, and another frame.
void instrument_drag_step(AppState& app, GuiContext& ctx);

}  // namespace quivertane
