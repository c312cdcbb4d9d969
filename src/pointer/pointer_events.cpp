#include "pointer/pointer_events.h"

#include <cmath>

namespace quivertane {
namespace {

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

PointerEvents recognise_pointer(PointerTracker& t, const PointerFrame& f) {
  PointerEvents g;
  g.hovered = f.hovered;
  g.pos = f.pos;
  if (t.pressed && f.pos) {
    g.press_motion = Point{f.pos->x - t.last.x, f.pos->y - t.last.y};
    t.last = *f.pos;
  }
  if (!t.pressed && f.hovered && f.primary_pressed && f.pos) {
    t.pressed = true;
    t.dragging = false;
    t.origin = t.last = *f.pos;
    t.press_time = f.time;
  }
  if (t.pressed) {
    g.press_origin = t.origin;
    // Held on: "was active, is not" ends the press, so a release the widget never saw ends it too.
    const bool held = f.primary_down && f.active && !f.primary_released;
    if (held && !t.dragging && f.pos && distance(*f.pos, t.origin) >= f.thresholds.drag) {
      t.dragging = true;
      t.has_last_click = false;  // a drag between two clicks breaks the pair
      g.drag_started = true;
    }
    if (held && t.dragging) g.dragged = true;
    if (!held) {
      if (t.dragging) {
        g.drag_stopped = true;
      } else if (f.primary_released) {
        g.clicked = true;
        if (t.has_last_click && t.press_time - t.last_click_time <= f.thresholds.double_click_time &&
            distance(t.origin, t.last_click_origin) <= f.thresholds.double_click_distance) {
          g.double_clicked = true;
          t.has_last_click = false;  // a third click starts a new pair
        } else {
          t.has_last_click = true;
          t.last_click_origin = t.origin;
          t.last_click_time = t.press_time;
        }
      }
      t.pressed = false;
      t.dragging = false;
    }
  }
  if (!t.secondary_pressed && f.hovered && f.secondary_pressed) t.secondary_pressed = true;
  if (t.secondary_pressed && f.secondary_released) {
    g.secondary_clicked = f.hovered;
    t.secondary_pressed = false;
  }
  g.dragging = t.dragging;
  g.held = t.pressed;
  return g;
}

}  // namespace quivertane
