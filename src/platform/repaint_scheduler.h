#pragma once
// The repaint handle the runner hands out: requests from any thread become "draw now" or a
// deadline, and a wake function rouses the waiting loop.
// Implements: immediate and delayed requests, coalescing, a shut-down after which requests
// are ignored, a count of the immediate requests made on other threads than the one that made
// the scheduler (the GUI thread's loop). An immediate request takes no lock and wakes the loop
// at most once until the loop takes its next frame, so a real-time thread (the MIDI callback)
// may make it; a request on the loop's own thread wakes nothing (the loop is not waiting).
// Does not: draw, or know anything of the window.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/repaint.h"

namespace quivertane {

class RepaintScheduler final : public RepaintHandle {
 public:
  using Clock = std::chrono::steady_clock;

  // `wake` is called, without the scheduler's lock, after another thread's request that
  // changes what the loop waits for while no wake-up is pending; it must be thread-safe, and for
  // immediate requests
  // from real-time threads lock-free (a WakeRelay's signal).
  explicit RepaintScheduler(std::function<void()> wake = {});

  // Atomic operations only, plus the wake when none is pending.
  void request_repaint() override;
  void request_repaint_after(std::chrono::milliseconds delay) override;

  // GUI thread: whether a frame is due at `now`; a due frame consumes every pending request.
  // Also ends the pending wake-up: the next request wakes the loop again.
  bool take_due(Clock::time_point now);
  // How long the loop may wait at `now`: zero when a frame is due, none when nothing is pending.
  std::optional<Clock::duration> wait_time(Clock::time_point now) const;
  // After this no request wakes anything (the window library is going away).
  void shut_down();
  // Requests received so far (immediate and delayed); for tests and measurements.
  uint64_t request_count() const;
  // Immediate requests made so far on other threads than the scheduler's own: each asks for a
  // frame because something arrived (an assistant's request, MIDI input, a lost stream), not
  // for the next picture of the GUI's own animation. Counted before the request is marked.
  uint64_t outside_count() const;

 private:
  void wake_once();
  bool on_own_thread() const;

  mutable std::mutex mutex_;  // guards deadline_; never taken by an immediate request
  std::function<void()> wake_;
  std::atomic<bool> now_{false};
  std::atomic<bool> wake_pending_{false};  // a wake-up went out and the loop has not taken a frame
  std::optional<Clock::time_point> deadline_;
  std::atomic<bool> alive_{true};
  std::atomic<uint64_t> requests_{0};
  const std::thread::id owner_ = std::this_thread::get_id();
  std::atomic<uint64_t> outside_{0};
};

}  // namespace quivertane
