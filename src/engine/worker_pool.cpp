#include "engine/worker_pool.h"

#include <sched.h>

#include <chrono>
#include <system_error>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define QUIVERTANE_HAVE_CSR 1
#else
#define QUIVERTANE_HAVE_CSR 0
#endif

namespace quivertane {

namespace {

unsigned read_csr() {
#if QUIVERTANE_HAVE_CSR
  return _mm_getcsr();
#else
  return 0;
#endif
}

void write_csr([[maybe_unused]] unsigned csr) {
#if QUIVERTANE_HAVE_CSR
  _mm_setcsr(csr);
#endif
}

void spin_pause() {
#if QUIVERTANE_HAVE_CSR
  _mm_pause();
#endif
}

// Jobs may come back to back: a thread that waits spins this long for the next one before it
// sleeps, as a sleep and its wake-up can cost more than a short job's work.
constexpr auto SPIN_LIMIT = std::chrono::microseconds(200);

// Spins until `ready()` holds (true) or the limit passes (false), yielding now and then so
// that a machine with fewer free cores than threads still runs the ones with work.
template <class Ready>
bool spin_until(Ready ready) {
  const auto until = std::chrono::steady_clock::now() + SPIN_LIMIT;
  for (unsigned i = 1;; ++i) {
    if (ready()) return true;
    if (i % 64 == 0) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::yield();
    } else {
      spin_pause();
    }
  }
}

}  // namespace

size_t WorkerPool::core_count() {
  // The cores this process may run on: fewer than the machine's under an affinity mask.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<size_t>(n);
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

WorkerPool::WorkerPool(size_t workers) {
  const size_t n = workers == 0 ? core_count() : workers;
  threads_.reserve(n - 1);
  shares_ = std::vector<Share>(n);
  try {
    for (size_t i = 1; i < n; ++i) threads_.emplace_back([this, i] { work_loop(i); });
  } catch (const std::system_error&) {
    // Fewer threads than asked for (the system refused more): the pool works with those it has.
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::take_tasks(size_t self) {
  const size_t parts = size();
  for (size_t k = 0; k < parts; ++k) {
    Share& share = shares_[(self + k) % parts];  // its own run first, then the others' rests
    for (;;) {
      const size_t i = share.next.fetch_add(1, std::memory_order_relaxed);
      if (i >= share.end) break;
      fn_(data_, i);
      finished_.fetch_add(1, std::memory_order_release);
    }
  }
}

void WorkerPool::run_erased(size_t count, TaskFn fn, void* data) {
  if (count == 0) return;
  if (threads_.empty() || count == 1) {
    for (size_t i = 0; i < count; ++i) fn(data, i);
    return;
  }
  {
    std::unique_lock lock(mutex_);
    // A worker that woke for the last job only after it ended may still be on its way out of it:
    // the counters are reset once it has left, or it would hand itself tasks of this job.
    done_.wait(lock, [&] { return busy_ == 0; });
    fn_ = fn;
    data_ = data;
    count_ = count;
    csr_ = read_csr();
    const size_t parts = size();
    for (size_t k = 0; k < parts; ++k) {
      shares_[k].next.store(count * k / parts, std::memory_order_relaxed);
      shares_[k].end = count * (k + 1) / parts;
    }
    finished_.store(0, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_all();
  take_tasks(0);
  spin_until([&] { return finished_.load(std::memory_order_acquire) == count_; });
  std::unique_lock lock(mutex_);
  // Also waits for every worker to leave the job, so that none still hands itself an index
  // when the next job resets the counters.
  done_.wait(lock, [&] { return finished_.load(std::memory_order_acquire) == count_ && busy_ == 0; });
}

void WorkerPool::work_loop(size_t self) {
  uint64_t seen = 0;
  for (;;) {
    spin_until([&] { return generation_.load(std::memory_order_acquire) != seen; });
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || generation_.load(std::memory_order_relaxed) != seen; });
      if (stop_) return;
      seen = generation_.load(std::memory_order_relaxed);
      ++busy_;
    }
    const unsigned own = read_csr();
    write_csr(csr_);  // the same float behaviour as the caller, so results do not depend on the thread
    take_tasks(self);
    write_csr(own);
    {
      std::lock_guard lock(mutex_);
      --busy_;
    }
    done_.notify_one();
  }
}

}  // namespace quivertane
