/*
 * Edits a track's volume automation lane. insert_volume_point is the shared core that keeps points
 * in beat order, and add_automation_point publishes after it. Click-adds and removals wrap their
 * change in apply_edit as one undo step. A drag begins a gesture before any point is added, so its
 * snapshot predates the new point. Each later move clamps the point between its neighbours and
 * publishes.
 */
#include "edit/automation_edit.h"

#include <algorithm>
#include <iterator>

#include "edit/command.h"
#include "edit/clip_ops.h"
#include "edit/gesture.h"

namespace quivertane {

AutomationLane* volume_lane(Track& t) {
  auto it = std::find_if(t.automation_lanes.begin(), t.automation_lanes.end(),
                         [](const AutomationLane& l) { return l.name == "volume"; });
  return it == t.automation_lanes.end() ? nullptr : &*it;
}

// Reuses the mutable lookup; the lane is only read through the const result.
const AutomationLane* volume_lane(const Track& t) { return volume_lane(const_cast<Track&>(t)); }

size_t insert_volume_point(Track& t, Beat beat, float value) {
  AutomationLane* lane = volume_lane(t);
  // The first insert into a track with no "volume" lane creates one with no points.
  if (!lane) lane = &t.automation_lanes.emplace_back(AutomationLane{"volume", {}});
  auto& points = lane->points;
  // A linear scan: a lane read from a file may not be sorted, and this is the rule's own form.
  auto at = std::find_if(points.begin(), points.end(), [&](const AutomationPoint& p) { return p.beat > beat; });
  // Taken before the insert, which invalidates `at`.
  const size_t index = static_cast<size_t>(at - points.begin());
  points.insert(at, {beat, value});
  return index;
}

std::optional<size_t> add_automation_point(AppState& app, size_t track, Beat beat, float value) {
  if (track >= app.project.tracks.size()) return std::nullopt;
  const size_t index = insert_volume_point(app.project.tracks[track], beat, value);
  publish_project(app);
  return index;
}

bool add_automation_point_by_click(AppState& app, size_t track, Beat beat, float value) {
  if (track >= app.project.tracks.size()) return false;
  apply_edit(app, [&] { insert_volume_point(app.project.tracks[track], beat, value); });
  app.status = "Automation point added (right-click a point to delete it).";
  return true;
}

bool remove_automation_point(AppState& app, size_t track, size_t point) {
  if (track >= app.project.tracks.size()) return false;
  AutomationLane* lane = volume_lane(app.project.tracks[track]);
  if (!lane || point >= lane->points.size()) return false;
  apply_edit(app, [&] { lane->points.erase(lane->points.begin() + static_cast<std::ptrdiff_t>(point)); });
  return true;
}

std::optional<size_t> begin_automation_drag(AppState& app, size_t track, std::optional<size_t> hit, Beat beat,
                                            float value) {
  if (track >= app.project.tracks.size()) return std::nullopt;
  // With no hit the drag starts on index 0 until the added point's index replaces it below.
  begin_gesture(app, AutomationPointDrag{track, hit.value_or(0)}, GestureUndo::Now);
  if (hit) return hit;
  // The new point is the gesture's own edit: the generation stays, the drag learns its index.
  const std::optional<size_t> added = add_automation_point(app, track, beat, value);
  if (added) std::get<AutomationPointDrag>(app.gesture.drag).point = *added;
  return added;
}

bool move_automation_point(AppState& app, Beat beat, float value) {
  const AutomationPointDrag* d = current_gesture<AutomationPointDrag>(app);
  if (!d || d->track >= app.project.tracks.size()) return false;
  AutomationLane* lane = volume_lane(app.project.tracks[d->track]);
  if (!lane || !drag_automation_point(lane->points, d->point, beat, value)) return false;
  publish_project(app);
  return true;
}

bool drag_automation_point(std::vector<AutomationPoint>& points, size_t i, Beat beat, float value) {
  if (i >= points.size()) return false;
  // Clamped first to beat 0, then to the previous and next points' beats. With neighbours at 1 and
  // 3, a drag to 5 gives 3 and a drag to -2 gives 1.
  beat = std::max(beat, 0.0);
  if (i > 0) beat = std::max(beat, points[i - 1].beat);
  if (i + 1 < points.size()) beat = std::min(beat, points[i + 1].beat);
  points[i] = {beat, value};
  return true;
}

}  // namespace quivertane
