#pragma once
// The repaint handle the runner hands out: requests from any thread become "draw now" or a
// deadline, and a wake function (the window library's empty event) rouses the waiting loop.
// Implements: immediate and delayed requests, coalescing, a shut-down after which requests
// are ignored. Does not: draw, or know anything of the window.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/repaint.h"

namespace quivertane {

class RepaintScheduler final : public RepaintHandle {
 public:
  using Clock = std::chrono::steady_clock;

  // `wake` is called (under the scheduler's lock) after every request; it must be thread-safe.
  explicit RepaintScheduler(std::function<void()> wake = {});

  void request_repaint() override;
  void request_repaint_after(std::chrono::milliseconds delay) override;

  // GUI thread: whether a frame is due at `now`; a due frame consumes every pending request.
  bool take_due(Clock::time_point now);
  // How long the loop may wait at `now`: zero when a frame is due, none when nothing is pending.
  std::optional<Clock::duration> wait_time(Clock::time_point now) const;
  // After this no request wakes anything (the window library is going away).
  void shut_down();
  // Requests received so far (immediate and delayed); for tests and measurements.
  uint64_t request_count() const;

 private:
  mutable std::mutex mutex_;
  std::function<void()> wake_;
  bool now_ = false;
  std::optional<Clock::time_point> deadline_;
  bool alive_ = true;
  uint64_t requests_ = 0;
};

}  // namespace quivertane
