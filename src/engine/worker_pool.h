#pragma once
// A small pool of threads that runs the tasks 0..n-1 of one job at a time, the calling thread
// taking part; the offline mixdown runs its track renderers on it.
// Implements: a fixed number of workers, hand-out of task indices in a run per thread with the
// rest taken by whoever is free, the caller's float
// control modes (flush-to-zero, rounding) on every worker for each job.
// Does not: queue jobs, run two jobs at once, or allocate per job.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace quivertane {

class WorkerPool {
 public:
  // `workers` threads take part in every job, the caller included; 0 means one per core.
  explicit WorkerPool(size_t workers = 0);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Threads that work on a job, the caller included (at least 1).
  size_t size() const { return threads_.size() + 1; }

  // Calls task(i) once for every i in 0..count-1, on any of the pool's threads, and returns
  // when all calls have returned. `task` must not throw.
  template <class F>
  void run(size_t count, F& task) {
    run_erased(count, [](void* f, size_t i) { (*static_cast<F*>(f))(i); }, &task);
  }

  // The number of cores, at least 1.
  static size_t core_count();

 private:
  using TaskFn = void (*)(void*, size_t);
  void run_erased(size_t count, TaskFn fn, void* data);
  void work_loop(size_t self);
  void take_tasks(size_t self);

  // Each thread's share of a job: a run of task indices it takes first, then the others help
  // themselves to. A thread thus keeps to the same tasks job after job, with their state warm
  // in its cache.
  struct alignas(64) Share {
    std::atomic<size_t> next{0};
    size_t end = 0;
  };

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  // The job in hand; written by the caller under the mutex before `generation_` moves.
  TaskFn fn_ = nullptr;
  void* data_ = nullptr;
  size_t count_ = 0;
  unsigned csr_ = 0;                   // the caller's float control word
  std::vector<Share> shares_;          // one per thread, the caller's first
  std::atomic<size_t> finished_{0};    // tasks done in this job
  std::atomic<uint64_t> generation_{0};
  size_t busy_ = 0;                    // workers inside the current job (under the mutex)
  bool stop_ = false;
};

}  // namespace quivertane
