#pragma once
// Paces frames to the display's refresh. Where the buffer swap does not wait for the display
// (no vertical sync: a virtual machine, a remote desktop, software drawing, a driver with it
// off) a loop that is asked for frame after frame would otherwise draw as fast as it can and
// take a whole core from the sound server.
// Implements: the rest of a frame's time, which the loop waits out (for input) before the next
// frame the GUI asked for itself; the rest of a presented frame's time, before which no other
// picture reaches the display; none once the period is over, or when so little is left that
// the swap must have waited for the display itself.
// Does not: wait, or hold back frames that input or another thread causes (the runner runs
// those at once and only holds back their picture).
#include <chrono>

namespace quivertane {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // The display's refresh rate in Hz; 0 or less (unknown) counts as 60.
  explicit FramePacer(int refresh_hz);

  Clock::duration period() const { return period_; }
  // A frame begins at `now`.
  void frame_started(Clock::time_point now);
  // The frame that began at `started` reached the display.
  void frame_presented(Clock::time_point started);
  // How long a frame the GUI asked for must still wait at `now`: the rest of the period since
  // the last frame began, or zero when that is within a thirty-second of the period (a swap
  // that waited for the display ends there, give or take its jitter).
  Clock::duration rest(Clock::time_point now) const;
  // The same since the last presented frame began: how long a picture must still wait.
  Clock::duration present_rest(Clock::time_point now) const;

 private:
  Clock::duration rest_since(Clock::time_point mark, Clock::time_point now) const;

  Clock::duration period_;
  Clock::duration slack_;
  Clock::time_point last_start_ = Clock::time_point::min();
  Clock::time_point last_present_ = Clock::time_point::min();
};

}  // namespace quivertane
