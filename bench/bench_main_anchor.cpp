#include <benchmark/benchmark.h>

#include "model/demo_project.h"

// Building the demo song: a floor for every other benchmark.
static void BM_demo_project(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(quivertane::demo_project(48000.0f));
}
BENCHMARK(BM_demo_project);
