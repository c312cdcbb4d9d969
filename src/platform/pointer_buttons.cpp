#include "platform/pointer_buttons.h"

namespace quivertane {

void PointerButtons::moved(double x, double y) {
  x_ = static_cast<float>(x);
  y_ = static_cast<float>(y);
  known_ = true;
}

void PointerButtons::changed(int button, bool down) {
  if (button < 0 || button >= PointerState::BUTTONS) return;
  changes_.push_back({button, down, x_, y_});
}

PointerState PointerButtons::next_frame(const PointerState& backend) {
  if (changes_.empty()) {
    // Every change has reached the toolkit, so the backend's buttons are the real ones.
    fed_ = backend.down;
    return backend;
  }
  const Change c = changes_.front();
  changes_.pop_front();
  fed_[c.button] = c.down;
  PointerState s;
  s.x = c.x;
  s.y = c.y;
  s.down = fed_;
  return s;
}

}  // namespace quivertane
