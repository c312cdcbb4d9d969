#include "platform/repaint_scheduler.h"

namespace quivertane {

RepaintScheduler::RepaintScheduler(std::function<void()> wake) : wake_(std::move(wake)) {}

void RepaintScheduler::request_repaint() {
  std::lock_guard lock(mutex_);
  ++requests_;
  now_ = true;
  if (alive_ && wake_) wake_();
}

void RepaintScheduler::request_repaint_after(std::chrono::milliseconds delay) {
  const auto at = Clock::now() + delay;
  std::lock_guard lock(mutex_);
  ++requests_;
  // Only an earlier deadline changes how long the loop may sleep.
  if (deadline_ && *deadline_ <= at) return;
  deadline_ = at;
  if (alive_ && wake_) wake_();
}

bool RepaintScheduler::take_due(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const bool due = now_ || (deadline_ && *deadline_ <= now);
  if (due) {
    now_ = false;
    deadline_.reset();
  }
  return due;
}

std::optional<RepaintScheduler::Clock::duration> RepaintScheduler::wait_time(
    Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  if (now_) return Clock::duration::zero();
  if (!deadline_) return std::nullopt;
  return *deadline_ <= now ? Clock::duration::zero() : *deadline_ - now;
}

void RepaintScheduler::shut_down() {
  std::lock_guard lock(mutex_);
  alive_ = false;
}

uint64_t RepaintScheduler::request_count() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace quivertane
