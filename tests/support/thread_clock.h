#pragma once
// This thread's processor time: what a piece of work cost, whatever else the core ran. On a
// loaded machine the waits for a core are not the work's cost, and the wall clock would count them.
#include <ctime>

namespace quivertane {

inline double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

inline double thread_cpu_ms() { return 1e3 * thread_seconds(); }

}  // namespace quivertane
