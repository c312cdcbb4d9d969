#pragma once
// The benchmarks' per-call timing.
#include <benchmark/benchmark.h>

#include <chrono>

namespace quivertane {

// Runs `call` once per iteration and reports the mean wall time of one call as the counter "ms".
template <class F>
void time_each(benchmark::State& state, F call) {
  double total_ms = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    call();
    total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["ms"] = benchmark::Counter(total_ms, benchmark::Counter::kAvgIterations);
}

}  // namespace quivertane
