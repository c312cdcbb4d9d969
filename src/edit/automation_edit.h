#pragma once
// Edits of a track's volume automation, as the timeline's strips make them.
#include <cstddef>
#include <optional>
#include <vector>

#include "edit/gesture.h"
#include "state/app_state.h"

namespace quivertane {

// The first lane named exactly "volume", or null.
AutomationLane* volume_lane(Track& t);
const AutomationLane* volume_lane(const Track& t);

// Inserts a point into the track's first "volume" lane (made when missing), after every point
// of an equal or earlier beat, and publishes; returns its index, none when the track does not
// exist. No undo step of its own: it is a step of the commands below, the click's undo step
// and the drag's begin.
std::optional<size_t> add_automation_point(AppState& app, size_t track, Beat beat, float value);

// The insert itself, for a command that publishes once at its end: no undo, no publish.
size_t insert_volume_point(Track& track, Beat beat, float value);

// A click on an empty spot: one undo snapshot, the point added (the lane made when missing),
// and the status line says how to remove it. False for a missing track.
bool add_automation_point_by_click(AppState& app, size_t track, Beat beat, float value);

// A right-click on point `point` of the track's volume lane: one undo snapshot, the point
// removed, published; no status. False when the track, lane or point is gone.
bool remove_automation_point(AppState& app, size_t track, size_t point);

// A drag begins on the track's strip: the gesture's one undo snapshot, then the grabbed point
// `hit`, or a new point at (beat, value) when nothing was grabbed; the gesture holds the
// dragged point (AutomationPointDrag). Returns its index; none for a missing track (and no
// snapshot then).
std::optional<size_t> begin_automation_drag(AppState& app, size_t track, std::optional<size_t> hit, Beat beat,
                                             float value);

// One frame of that drag: its point moves to (beat, value) between its neighbours and the
// project is published. False when the track, its lane or the point is gone, or the gesture
// was abandoned because something else changed the project.
bool move_automation_point(AppState& app, Beat beat, float value);

// Moves point i to (beat, value) without passing its neighbours or beat 0; false when i names no point.
bool drag_automation_point(std::vector<AutomationPoint>& points, size_t i, Beat beat, float value);

}  // namespace quivertane
