#pragma once
// The loop bar strip above the ruler and the loop's shading over the lanes, drawn on the live
// LoopState. Neither pushes an undo snapshot nor publishes: the loop is interface state.
#include <optional>
#include <utility>

#include "arrangement/loop_bar.h"
#include "arrangement/timeline_geometry.h"
#include "platform/gui_context.h"
#include "state/app_state.h"

struct ImDrawList;

namespace quivertane {

inline constexpr const char* LOOP_BAR_HOVER_TEXT =
    "Drag to set the loop · click the brace to turn it on/off · right-click for more";

// The loop bar's input, painting, hover text and stored state, for one frame of the view.
void loop_bar_step(AppState& app, GuiContext& ctx, ImDrawList* dl, const TimelineRects& rects,
                   const TimelineView& view, bool alt);

// The loop region over the lanes while the loop is on, below the strips and the clips.
void paint_loop_shading(ImDrawList* dl, const GuiContext& ctx, const TimelineRects& rects, const TimelineView& view);

// Fills the open context menu; `action` is set when an entry was clicked.
void loop_bar_menu(bool enabled, std::optional<std::pair<Beat, Beat>> clip_span,
                   std::optional<LoopMenuAction>& action);

}  // namespace quivertane
