#include "engine/mixdown_schedule.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace quivertane {

namespace {

// A thread with nothing to take waits for another's run or the sum: spinning at first, then
// yielding, then sleeping, so that one long track does not keep every other core busy waiting.
void pause_briefly(unsigned& idle) {
  ++idle;
  if (idle > 4096) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  } else if (idle % 64 == 0) {
    std::this_thread::yield();
  } else {
#if defined(__SSE__) || defined(__x86_64__)
    _mm_pause();
#endif
  }
}

}  // namespace

MixdownSchedule::MixdownSchedule(size_t tracks, uint64_t frames, size_t run, size_t slots)
    : tracks_(tracks),
      run_(run),
      slots_(slots),
      slot_size_(tracks * run),
      frames_(frames),
      runs_((frames + run - 1) / run),
      ring_left_(std::make_unique_for_overwrite<float[]>(slots * slot_size_)),
      ring_right_(std::make_unique_for_overwrite<float[]>(slots * slot_size_)),
      turns_(tracks),
      pending_(slots) {
  for (SlotCount& c : pending_) c.left.store(tracks, std::memory_order_relaxed);
}

size_t MixdownSchedule::frames_of(uint64_t k) const {
  return static_cast<size_t>(std::min<uint64_t>(run_, frames_ - k * run_));
}

size_t MixdownSchedule::next_free(size_t from, size_t to, size_t& cursor, uint64_t limit) const {
  for (size_t n = to - from; n > 0; --n) {
    const size_t t = cursor;
    if (++cursor == to) cursor = from;
    if (turns_[t].next.load(std::memory_order_relaxed) < limit && !turns_[t].busy.load(std::memory_order_relaxed))
      return t;
  }
  return SIZE_MAX;
}

bool MixdownSchedule::take(size_t t, uint64_t limit, const RenderRun& render) {
  TrackTurn& turn = turns_[t];
  if (turn.next.load(std::memory_order_relaxed) >= limit || turn.busy.load(std::memory_order_relaxed)) return false;
  bool expected = false;
  if (!turn.busy.compare_exchange_strong(expected, true, std::memory_order_acquire)) return false;
  const uint64_t k = turn.next.load(std::memory_order_relaxed);
  if (k >= limit) {
    turn.busy.store(false, std::memory_order_release);
    return false;
  }
  claimed_.fetch_add(1, std::memory_order_relaxed);
  const size_t at = (k % slots_) * slot_size_ + t * run_;
  render(t, k * run_, frames_of(k), ring_left_.get() + at, ring_right_.get() + at);
  turn.next.store(k + 1, std::memory_order_relaxed);
  turn.busy.store(false, std::memory_order_release);
  pending_[k % slots_].left.fetch_sub(1, std::memory_order_acq_rel);
  return true;
}

bool MixdownSchedule::sum_ready(const SumRun& sum) {
  const uint64_t k = summed_.load(std::memory_order_relaxed);
  if (k >= runs_ || pending_[k % slots_].left.load(std::memory_order_acquire) != 0) return false;
  const size_t at = (k % slots_) * slot_size_;
  if (!sum(ring_left_.get() + at, ring_right_.get() + at, frames_of(k))) {
    stop_.store(true, std::memory_order_relaxed);
    return false;
  }
  pending_[k % slots_].left.store(tracks_, std::memory_order_relaxed);
  summed_.store(k + 1, std::memory_order_release);
  return true;
}

void MixdownSchedule::work(size_t self, size_t parts, bool summer, const RenderRun& render, const SumRun& sum) {
  const size_t own_first = tracks_ * self / parts, own_end = tracks_ * (self + 1) / parts;
  size_t own_cursor = own_first, any_cursor = own_end % tracks_;
  unsigned idle = 0;
  while (!stop_.load(std::memory_order_relaxed) && summed_.load(std::memory_order_acquire) < runs_) {
    if (summer && sum_ready(sum)) {
      idle = 0;
      continue;
    }
    const uint64_t limit = std::min<uint64_t>(runs_, summed_.load(std::memory_order_acquire) + slots_);
    // Every run below the limit taken: nothing to look for until the sum frees a slot.
    if (claimed_.load(std::memory_order_relaxed) >= limit * tracks_) {
      pause_briefly(idle);
      continue;
    }
    size_t t = next_free(own_first, own_end, own_cursor, limit);
    if (t == SIZE_MAX) t = next_free(0, tracks_, any_cursor, limit);
    if (t != SIZE_MAX && take(t, limit, render)) {
      idle = 0;
    } else {
      pause_briefly(idle);
    }
  }
}

void MixdownSchedule::run(WorkerPool& pool, const RenderRun& render, const SumRun& sum) {
  if (tracks_ == 0) {
    // No track to wait for: every run is silence.
    for (uint64_t k = 0; k < runs_ && !stop_.load(std::memory_order_relaxed); ++k) {
      pending_[k % slots_].left.store(0, std::memory_order_relaxed);
      sum_ready(sum);
    }
    return;
  }
  std::exception_ptr thrown;
  std::mutex thrown_mutex;
  // The calling thread alone sums and hands on, so the runs are handed on in order on the
  // thread that called.
  const std::thread::id caller = std::this_thread::get_id();
  const size_t parts = pool.size();
  auto task = [&](size_t self) {
    try {
      work(self, parts, std::this_thread::get_id() == caller, render, sum);
    } catch (...) {  // out of memory in a voice list or in the sum's sink
      std::lock_guard lock(thrown_mutex);
      if (!thrown) thrown = std::current_exception();
      stop_.store(true, std::memory_order_relaxed);
    }
  };
  pool.run(parts, task);
  if (thrown) std::rethrow_exception(thrown);
}

}  // namespace quivertane
