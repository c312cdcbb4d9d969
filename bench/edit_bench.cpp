#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/app_ops.h"
#include "app/app_state.h"
#include "edit/undo.h"
#include "big_project.h"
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

// The copy is made outside the engine lock and the replaced snapshot is freed by the caller.
void BM_publish_100k(benchmark::State& state) {
  auto app = big_app();
  time_each(state, [&] { publish_project(*app); });
}
BENCHMARK(BM_publish_100k)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quivertane
