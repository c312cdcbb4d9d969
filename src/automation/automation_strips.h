#pragma once
// The volume automation strips of the timeline's rows: one pass handles the pointer on every
// visible strip before the frame paints, a second paints them. The strips' widgets are
// submitted before the lanes widget, so they take the pointer over the lower part of each row.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "automation/automation_strip.h"
#include "pointer/pointer_events.h"
#include "platform/gui_context.h"
#include "platform/rect.h"
#include "state/app_state.h"

struct ImDrawList;

namespace quivertane {

// What the handling pass of a frame hands its painting pass; the point being dragged is the
// open gesture's (AutomationPointDrag).
struct AutomationEditState {
  struct PointRef {
    size_t row = 0, point = 0;
    bool operator==(const PointRef&) const = default;
  };
  struct Ghost {
    size_t row = 0;
    Beat beat = 0;
    float value = 0;
  };
  std::optional<PointRef> hover;  // the point under the pointer
  std::optional<Ghost> ghost;     // where a click would add a point
};
inline constexpr WidgetId AUTOMATION_EDIT_STATE_ID = widget_id("timeline.automation.state");

// What the timeline's frame hands the strips.
struct StripFrame {
  AutomationAxis axis;
  Rect lanes;                // the lanes rectangle; its right edge is the view's
  float first_row_top = 0;   // row 0's top, after the vertical scroll
  float row_height = 112;
  Beat snap_step = 1;        // the timeline's snap step
  bool alt = false;          // no snapping, no magnet
  AutomationStrip strip(size_t row) const {
    return automation_strip(first_row_top + static_cast<float>(row) * row_height);
  }
  // The strip of `row` within the lanes: empty when it is scrolled away.
  Rect strip_rect(size_t row) const;
};

// One strip's widget this frame.
struct StripPointer {
  size_t row = 0;
  PointerEvents g;
};

// The rows whose strip shows more than 1 px within the lanes (none when the lanes are 1 px
// wide or less), plus `dragged`, the row of a drag in progress, so that its widget sees the
// drag end.
std::vector<size_t> automation_strip_rows(const StripFrame& f, size_t track_count, std::optional<size_t> dragged);

// Submits the strips' widgets (toolkit side); call before the lanes widget.
std::vector<StripPointer> automation_strip_widgets(GuiContext& ctx, const StripFrame& f, const AppState& app);

// The pointer handling of every strip: hover, ghost, cursor, current track, drags, clicks,
// right-clicks; the state is stored at the end.
void handle_automation_strips(AppState& app, GuiContext& ctx, const StripFrame& f,
                              const std::vector<StripPointer>& strips);

// Paints one row's strip (toolkit side); `dragged` is the point being dragged.
void paint_automation_strip(ImDrawList* dl, size_t row, const Track& track, const StripFrame& f,
                            const AutomationEditState& state, std::optional<AutomationEditState::PointRef> dragged);
// Paints every visible row's strip with the state the handling pass stored and the drag.
void paint_automation_strips(ImDrawList* dl, const AppState& app, const StripFrame& f, const GuiContext& ctx);

}  // namespace quivertane
