#include "automation/automation_strips.h"

#include <algorithm>
#include <cmath>

#include "edit/automation_edit.h"
#include "model/numeric.h"

namespace quivertane {
namespace {

// Where the pointer at x would put a point: snapped unless Alt is held, never before beat 0.
Beat snapped_beat(const StripFrame& f, float x) {
  const Beat b = f.axis.beat_at(x);
  return std::max(f.alt ? b : snap_beat(b, f.snap_step), 0.0);
}

float value_under(const StripFrame& f, const AutomationStrip& s, float y) {
  return automation_magnet(automation_value_at_y(s, y), f.alt);
}

}  // namespace

Rect StripFrame::strip_rect(size_t row) const {
  const AutomationStrip s = strip(row);
  return {lanes.min_x, std::max(s.top, lanes.min_y), lanes.max_x, std::min(s.bottom(), lanes.max_y)};
}

std::vector<size_t> automation_strip_rows(const StripFrame& f, size_t track_count, std::optional<size_t> dragged) {
  std::vector<size_t> rows;
  if (!(f.lanes.width() > 1)) return rows;
  // Rows above the lanes' top are skipped by arithmetic, so a long song costs only what shows.
  const float above = std::floor((f.lanes.min_y - f.first_row_top) / f.row_height) - 1;
  const size_t first = above > 0 ? std::min(saturating_cast<size_t>(above), track_count) : 0;
  for (size_t r = first; r < track_count; ++r) {
    const AutomationStrip s = f.strip(r);
    if (s.top > f.lanes.max_y) break;
    if (f.strip_rect(r).height() > 1) rows.push_back(r);
  }
  // A drag whose strip scrolled away still gets its widget, which then reports the drag's end.
  if (dragged && *dragged < track_count && !std::binary_search(rows.begin(), rows.end(), *dragged))
    rows.insert(std::lower_bound(rows.begin(), rows.end(), *dragged), *dragged);
  return rows;
}

void handle_automation_strips(AppState& app, GuiContext& ctx, const StripFrame& f,
                              const std::vector<StripPointer>& strips) {
  AutomationEditState st;
  // Anything else that changed the project under the drag (an undo, an assistant's edit, an
  // opened file, a key): the indices it holds may name other points now, so it ends without
  // touching them.
  current_gesture<AutomationPointDrag>(app);
  // The drag in progress, as this pass sees it: begun or stopped on a row, not rechecked.
  const auto drag = [&] { return open_gesture<AutomationPointDrag>(app); };
  // An instrument dragged from the browser over a strip is no pointer on it: a release drops
  // the instrument, so no point is offered.
  const bool instrument_dragged = app.dragged_instrument != AUDIO_TRACK;

  std::vector<AutomationPoint> points;
  for (const StripPointer& sg : strips) {
    const size_t r = sg.row;
    const PointerEvents& g = sg.g;
    if (r >= app.project.tracks.size()) continue;
    if (!(g.hovered || g.clicked || g.secondary_clicked || g.drag_started || g.dragged || g.drag_stopped ||
          g.dragging))
      continue;  // nothing happens on this strip: no copy of its points
    const AutomationStrip strip = f.strip(r);
    const AutomationLane* lane = volume_lane(app.project.tracks[r]);
    if (lane) points = lane->points;
    else points.clear();
    auto hit = [&](Point p) { return hit_automation_point(points, strip, f.axis, p.x, p.y); };

    if (g.hovered && g.pos && !instrument_dragged) {
      const std::optional<size_t> over = hit(*g.pos);
      if (over) st.hover = AutomationEditState::PointRef{r, *over};
      else if (!drag())
        st.ghost = AutomationEditState::Ghost{r, snapped_beat(f, g.pos->x), value_under(f, strip, g.pos->y)};
      set_cursor(ctx, drag() || g.dragging ? CursorKind::Grabbing : over ? CursorKind::OpenHand : CursorKind::Crosshair);
    } else if (g.dragging) {
      set_cursor(ctx, CursorKind::Grabbing);
    }
    if (g.clicked || g.drag_started) app.current_track = r;

    if (g.drag_started) {
      if (const std::optional<Point> p = g.press_origin ? g.press_origin : g.pos) {
        if (begin_automation_drag(app, r, hit(*p), snapped_beat(f, p->x), value_under(f, strip, p->y)))
          st.ghost.reset();
      }
    }
    if (g.dragged && g.pos && drag() && drag()->track == r) {
      const Beat b = f.axis.beat_at(g.pos->x);
      move_automation_point(app, f.alt ? b : snap_beat(b, f.snap_step), value_under(f, strip, g.pos->y));
    }
    if (g.drag_stopped && drag() && drag()->track == r) end_gesture<AutomationPointDrag>(app);

    if (g.clicked && g.pos && !hit(*g.pos))
      add_automation_point_by_click(app, r, snapped_beat(f, g.pos->x), value_under(f, strip, g.pos->y));
    if (g.secondary_clicked && g.pos) {
      if (auto i = hit(*g.pos)) {
        remove_automation_point(app, r, *i);
        st.hover.reset();
      }
    }
  }
  ctx.temp.set(AUTOMATION_EDIT_STATE_ID, st);
}

}  // namespace quivertane
