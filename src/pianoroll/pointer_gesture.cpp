/*
 * Advances one widget's press through the caller's GestureState, one call per frame, turning raw
 * button and position states into this frame's gesture flags.
 */
#include "pianoroll/pointer_gesture.h"

#include <cmath>

namespace quivertane {

Gesture recognise_pointer(GestureState& s, const PointerFrame& f) {
  Gesture g;
  g.hovered = f.hovered;
  g.pos = f.pos;
  if (f.pressed[0] && f.hovered && f.pos) {
    s.primary = true;
    s.dragging = false;
    s.double_press = f.click_count >= 2;
    s.origin = *f.pos;
    s.press_time = f.time;
  }
  if (s.primary) {
    g.origin = s.origin;
    if (f.down[0]) {
      g.held = true;
      const bool moved = f.pos && std::hypot(f.pos->x - s.origin.x, f.pos->y - s.origin.y) >= DRAG_DISTANCE;
      // A press held still past DRAG_SECONDS also becomes a drag, so its release reports
      // drag_stopped, not clicked.
      if (!s.dragging && (moved || f.time - s.press_time >= DRAG_SECONDS)) {
        s.dragging = true;
        g.drag_started = true;
      }
      g.dragged = s.dragging;
    } else {
      if (s.dragging) {
        g.drag_stopped = true;
      } else {
        g.clicked = true;
        g.double_clicked = s.double_press;
      }
      s.primary = false;
      s.dragging = false;
    }
  }
  if (f.pressed[1] && f.hovered) s.secondary = true;
  // A secondary release away from the widget clears the press without a click.
  if (s.secondary && !f.down[1]) {
    g.secondary_clicked = f.hovered;
    s.secondary = false;
  }
  return g;
}

}  // namespace quivertane
