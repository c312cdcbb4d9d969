#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/worker_pool.h"
#include "platform/denormals.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace quivertane {
namespace {

TEST(WorkerPool, RunsEveryTaskOnceOnSeveralThreadsJobAfterJob) {
  WorkerPool pool(4);
  EXPECT_EQ(pool.size(), 4u);
  std::vector<std::atomic<int>> runs(97);
  std::mutex ids_mutex;
  std::set<std::thread::id> ids;
  // Many short jobs in a row: a worker late for one job must not take tasks of the next.
  for (int job = 0; job < 300; ++job) {
    const size_t count = 1 + static_cast<size_t>(job) % runs.size();
    auto task = [&](size_t i) {
      runs[i].fetch_add(1);
      if (job % 50 == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::lock_guard lock(ids_mutex);
        ids.insert(std::this_thread::get_id());
      }
    };
    pool.run(count, task);
    for (size_t i = 0; i < runs.size(); ++i) {
      ASSERT_EQ(runs[i].exchange(0), i < count ? 1 : 0) << "job " << job << " task " << i;
    }
  }
  EXPECT_GT(ids.size(), 1u);

  WorkerPool alone(1);
  int n = 0;
  auto count_up = [&](size_t) { ++n; };
  alone.run(5, count_up);
  EXPECT_EQ(n, 5);
  EXPECT_GE(WorkerPool(0).size(), 1u);
}

// Jobs back to back with nothing between them, as a block's track job and master sum come: a
// worker that arrives after a job ended must neither take tasks of the next one under the old
// counters nor count them twice (which once left the caller waiting for good).
TEST(WorkerPool, BackToBackJobsRunEachTaskOnce) {
  WorkerPool pool(8);
  std::vector<std::atomic<int>> runs(100);
  for (int job = 0; job < 20000; ++job) {
    const size_t count = job % 2 ? 8 : runs.size();
    auto task = [&](size_t i) { runs[i].fetch_add(1, std::memory_order_relaxed); };
    pool.run(count, task);
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].exchange(0), 1) << "job " << job << " task " << i;
  }
}

// Under an affinity mask (taskset, a container's CPU limit) the pool sizes itself to the cores
// it may use, not to the machine's.
TEST(WorkerPool, CoreCountFollowsTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(WorkerPool::core_count(), static_cast<size_t>(CPU_COUNT(&all)));
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const size_t pinned = WorkerPool::core_count();
  const size_t pool = WorkerPool(0).size();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(pinned, 1u);
  EXPECT_EQ(pool, 1u);
}

#if defined(__SSE__) || defined(__x86_64__)
TEST(WorkerPool, WorkersTakeTheCallersFloatModes) {
  WorkerPool pool(4);
  std::vector<unsigned> modes(64);
  auto task = [&](size_t i) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    modes[i] = _mm_getcsr() & 0x8040;
  };
  {
    const ScopedFlushDenormals flush;
    pool.run(modes.size(), task);
  }
  for (unsigned m : modes) EXPECT_EQ(m, 0x8040u);
  pool.run(modes.size(), task);
  for (unsigned m : modes) EXPECT_EQ(m, 0u);
}
#endif

}  // namespace
}  // namespace quivertane
