#pragma once
// The pointer recogniser every editor widget shares: it turns one widget's frames of pointer
// state into clicks, secondary clicks, double clicks, drags and the pointer's movement during
// a press. Pure logic, no toolkit. A press becomes a drag once the pointer moved the drag
// threshold from where the button went down; a press that became a drag is no click. Double
// clicks are reported in the frame of the second release, when the second press followed the
// first within the double-click time and distance.
#include <optional>

#include "platform/rect.h"

namespace quivertane {

// What tells a click from a drag and two clicks from a double click: the toolkit's own
// settings, which its widgets use too (pointer_widget reads them).
struct PointerThresholds {
  float drag = 0;                   // points from the press
  double double_click_time = 0;     // seconds between the two presses
  float double_click_distance = 0;  // points between the two presses
};

// One widget's view of one frame.
struct PointerFrame {
  bool hovered = false;  // the widget owns the pointer this frame (overlaps already resolved)
  bool active = false;   // the toolkit holds the pointer for the widget (a press on it lasts)
  bool primary_down = false;
  bool primary_pressed = false;   // went down this frame
  bool primary_released = false;  // went up this frame
  bool secondary_pressed = false;
  bool secondary_released = false;
  std::optional<Point> pos;  // none when the pointer is outside the window
  double time = 0;           // seconds
  PointerThresholds thresholds;
};

// What a widget reports for one frame.
struct PointerEvents {
  bool hovered = false;
  bool clicked = false;            // primary press and release without a drag
  bool secondary_clicked = false;  // secondary press and release on the widget
  bool double_clicked = false;     // the second of two quick clicks (clicked is set too)
  bool drag_started = false;
  bool dragged = false;       // every frame of a drag, the first included
  bool drag_stopped = false;  // the drag ended: a release, or the toolkit let the widget go
  bool dragging = false;      // a drag is in progress after this frame
  bool held = false;          // a primary press on the widget lasts after this frame
  std::optional<Point> pos;           // the interaction position
  std::optional<Point> press_origin;  // where the primary button went down, while pressed
  // The pointer's movement since the last frame while a primary press on the widget lasts:
  // none in the frame of the press (whatever led the pointer there), the release's included.
  Point press_motion;
};

// What a widget keeps between frames.
struct PointerTracker {
  bool pressed = false;  // a primary press on the widget is in progress
  bool dragging = false;
  Point origin;
  Point last;  // where the pointer was in the press's last frame
  double press_time = 0;
  bool secondary_pressed = false;
  bool has_last_click = false;
  Point last_click_origin;
  double last_click_time = 0;
};

// Advances the tracker by one frame and says what happened in it.
PointerEvents recognise_pointer(PointerTracker& t, const PointerFrame& f);

}  // namespace quivertane
