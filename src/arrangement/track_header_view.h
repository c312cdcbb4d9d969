#pragma once
// The timeline's header column and the feedback of the two drags that end on the timeline:
// a header card dragged to reorder the tracks, and an instrument dragged from the browser.
#include <string_view>

#include "arrangement/timeline_geometry.h"
#include "platform/gui_context.h"
#include "state/app_state.h"

struct ImDrawList;

namespace quivertane {

// Where an open card menu keeps the mark of the project it was opened on.
inline constexpr WidgetId CARD_MENU_MARK_ID = widget_id("timeline.card_menu_mark");

// The cards of the visible rows, the reorder drag, then the frame's recorded header actions
// applied in their order. `view` is the frame's view after zoom and scroll.
void track_headers_step(AppState& app, GuiContext& ctx, const TimelineRects& rects, const TimelineView& view);
// Whether the track's row reaches into the header column, so that its card is drawn.
bool header_card_shown(const TimelineRects& rects, const TimelineView& view, size_t track);

// While an instrument is dragged: the timeline outlined, and where a release would land.
void instrument_drop_feedback(const AppState& app, const TimelineRects& rects, const TimelineView& view);

// The insertion band across the whole timeline `view` at boundary y (held inside the lanes),
// with its labelled box at the lanes' left.
void draw_track_drop_indicator(ImDrawList* dl, const Rect& view, float lanes_left, float lanes_top, float y,
                               std::string_view label);

}  // namespace quivertane
