#pragma once
// The timeline (arrangement view): loop bar, ruler, playhead, lanes with their clips, the clip
// gestures and the automation strips, redrawn every frame into the current panel's whole
// remaining area.
#include "state/app_state.h"
#include "platform/gui_context.h"

namespace quivertane {

// Where the timeline keeps "the playhead is being dragged in the lanes" between frames.
inline constexpr WidgetId PLAYHEAD_DRAG_ID = widget_id("timeline.playhead_drag");

// One frame of the timeline: pointer handling first, then painting, so the frame shows its own edits.
void arrangement_view(AppState& app, GuiContext& ctx);

}  // namespace quivertane
