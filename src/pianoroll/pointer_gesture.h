#pragma once
// What one widget's pointer did in a frame, recognised from the raw button and position
// states: a press that moves 6 px or is held 0.30 s becomes a drag and is then no click;
// clicks and double clicks are reported at the release; a release that never came (the
// button found up) ends a drag all the same.
#include <optional>

#include "platform/rect.h"

namespace quivertane {

inline constexpr float DRAG_DISTANCE = 6;      // px
inline constexpr double DRAG_SECONDS = 0.30;  // a press held longer is a drag

// The toolkit's view of the pointer in one frame, for one widget.
struct PointerFrame {
  std::optional<Point> pos;
  bool hovered = false;       // the widget is the top one under the pointer
  bool down[2] = {false, false};     // primary, secondary held
  bool pressed[2] = {false, false};  // went down this frame
  int click_count = 1;        // of this frame's primary press: 2 for a double click's second
  double time = 0;            // seconds
};

// Kept between frames, one per widget.
struct GestureState {
  bool primary = false;    // the primary button went down on the widget and is held
  bool secondary = false;
  bool dragging = false;
  bool double_press = false;
  Point origin;
  double press_time = 0;
};

struct Gesture {
  bool hovered = false;
  bool held = false;  // the primary button went down on the widget and is still down
  bool clicked = false;
  bool double_clicked = false;
  bool secondary_clicked = false;
  bool drag_started = false;
  bool dragged = false;  // every frame of a drag, its first included
  bool drag_stopped = false;
  std::optional<Point> origin;  // where the primary press went down, while it lasts
  std::optional<Point> pos;     // the pointer
};

Gesture recognise_pointer(GestureState& state, const PointerFrame& frame);

}  // namespace quivertane
