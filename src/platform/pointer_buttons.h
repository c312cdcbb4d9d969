#pragma once
// Pointer button changes between two frames, each with where the pointer was at that moment,
// handed to the toolkit one change per frame. The toolkit's window backend reads the pointer's
// position only when a frame starts and counts a press seen since the last frame as down in
// that frame: a press, a release and a move away that arrive while one frame is drawn would
// reach it as one press where the pointer went, and the click would land there.
// Implements: the changes in the order the window system reported them, each at the position
// of the last move reported before it; per frame the next change's position and every button
// as it was after that change; the backend's own reading when no change waits.
// Does not: queue moves (between changes the toolkit sees where the pointer is now), scrolls,
// or buttons beyond the toolkit's five.
#include <array>
#include <deque>

namespace quivertane {

// The pointer and its buttons as one frame hands them to the toolkit, in window points.
struct PointerState {
  static constexpr int BUTTONS = 5;
  float x = 0;
  float y = 0;
  std::array<bool, BUTTONS> down{};
  bool operator==(const PointerState&) const = default;
};

class PointerButtons {
 public:
  // The pointer moved to (x, y): the window system's report, in order with the button changes.
  void moved(double x, double y);
  // Whether any move was reported yet (before one, the caller reports where the pointer is).
  bool position_known() const { return known_; }
  // A button went down or up where the pointer last moved to.
  void changed(int button, bool down);
  // What the next frame hands the toolkit, given what the backend read itself: the next change
  // at its own position, or `backend` unchanged when none waits.
  PointerState next_frame(const PointerState& backend);
  // Changes still waiting for a frame: the caller asks for the next one at once.
  bool pending() const { return !changes_.empty(); }

 private:
  struct Change {
    int button;
    bool down;
    float x, y;
  };
  std::deque<Change> changes_;
  float x_ = 0, y_ = 0;
  bool known_ = false;
  std::array<bool, PointerState::BUTTONS> fed_{};  // the buttons as the toolkit last saw them
};

}  // namespace quivertane
