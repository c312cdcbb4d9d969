#include "platform/repaint_scheduler.h"

namespace quivertane {

RepaintScheduler::RepaintScheduler(std::function<void()> wake) : wake_(std::move(wake)) {}

void RepaintScheduler::wake_once() {
  if (!wake_ || !alive_.load(std::memory_order_acquire)) return;
  if (!wake_pending_.exchange(true, std::memory_order_acq_rel)) wake_();
}

bool RepaintScheduler::on_own_thread() const { return std::this_thread::get_id() == owner_; }

void RepaintScheduler::request_repaint() {
  requests_.fetch_add(1, std::memory_order_relaxed);
  const bool own = on_own_thread();
  if (!own) outside_.fetch_add(1, std::memory_order_seq_cst);
  now_.store(true, std::memory_order_seq_cst);
  // The loop reads its own thread's requests before it waits; a wake-up for one would only
  // stand in for the next request from another thread, which then could not wake it.
  if (!own) wake_once();
}

void RepaintScheduler::request_repaint_after(std::chrono::milliseconds delay) {
  const auto at = Clock::now() + delay;
  requests_.fetch_add(1, std::memory_order_relaxed);
  {
    std::lock_guard lock(mutex_);
    // Only an earlier deadline changes how long the loop may sleep.
    if (deadline_ && *deadline_ <= at) return;
    deadline_ = at;
  }
  if (!on_own_thread()) wake_once();
}

bool RepaintScheduler::take_due(Clock::time_point now) {
  // Cleared before the requests are read: one that arrives after this wakes the loop again.
  wake_pending_.store(false, std::memory_order_seq_cst);
  const bool immediate = now_.exchange(false, std::memory_order_seq_cst);
  std::lock_guard lock(mutex_);
  const bool due = immediate || (deadline_ && *deadline_ <= now);
  if (due) deadline_.reset();
  return due;
}

std::optional<RepaintScheduler::Clock::duration> RepaintScheduler::wait_time(
    Clock::time_point now) const {
  if (now_.load(std::memory_order_seq_cst)) return Clock::duration::zero();
  std::lock_guard lock(mutex_);
  if (!deadline_) return std::nullopt;
  return *deadline_ <= now ? Clock::duration::zero() : *deadline_ - now;
}

void RepaintScheduler::shut_down() { alive_.store(false, std::memory_order_release); }

uint64_t RepaintScheduler::request_count() const { return requests_.load(std::memory_order_relaxed); }

uint64_t RepaintScheduler::outside_count() const { return outside_.load(std::memory_order_seq_cst); }

}  // namespace quivertane
