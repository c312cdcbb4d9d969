#pragma once
// Edits of a track's volume automation, as the timeline's strips make them.
#include <cstddef>

#include "state/app_state.h"

namespace quivertane {

// The first lane named exactly "volume", or null.
AutomationLane* volume_lane(Track& t);
const AutomationLane* volume_lane(const Track& t);

// A click on an empty spot: one undo snapshot, the point added (the lane made when missing),
// and the status line says how to remove it. False for a missing track.
bool add_automation_point_by_click(AppState& app, size_t track, Beat beat, float value);

// A right-click on point `point` of the track's volume lane: one undo snapshot, the point
// removed, published; no status. False when the track, lane or point is gone.
bool remove_automation_point(AppState& app, size_t track, size_t point);

}  // namespace quivertane
