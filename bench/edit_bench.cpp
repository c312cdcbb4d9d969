#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "edit/command.h"
#include "state/app_state.h"
#include "edit/undo.h"
#include "engine/engine_shared.h"
#include "big_project.h"
#include "support/heap_in_use.h"
#include "time_each.h"

namespace quivertane {
namespace {

std::unique_ptr<AppState> big_app() {
  auto app = std::make_unique<AppState>();
  app->project = big_project();
  app->audio_output.engine = std::make_shared<EngineShared>();
  publish_project(*app);
  return app;
}

// Steady state of a long session: the stack is full, so each push also frees the oldest entry.
void BM_push_undo_100k(benchmark::State& state) {
  auto app = big_app();
  for (size_t i = 0; i < UNDO_DEPTH; ++i) push_undo(*app);
  time_each(state, [&] { push_undo(*app); });
}
BENCHMARK(BM_push_undo_100k)->UseRealTime()->Unit(benchmark::kMillisecond);

// The memory a full history holds: 100 undo steps, each changing one note of the 100,000-note
// song (counter "mb", megabytes held by the undo stack).
void BM_undo_memory_100k(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto app = big_app();
    const size_t before = test::heap_in_use();
    state.ResumeTiming();
    for (size_t i = 0; i < UNDO_DEPTH; ++i) {
      push_undo(*app);
      Note& n = app->project.tracks[i % 10].clips[(i / 10) % 10].notes()->at((i * 37) % 1000);
      n.velocity = 1.0f - n.velocity;
    }
    state.PauseTiming();
    state.counters["mb"] = static_cast<double>(test::heap_in_use() - before) / (1 << 20);
    app.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_undo_memory_100k)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The copy is made outside the engine lock and the replaced snapshot is freed by the caller.
void BM_publish_100k(benchmark::State& state) {
  auto app = big_app();
  time_each(state, [&] { publish_project(*app); });
}
BENCHMARK(BM_publish_100k)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quivertane
