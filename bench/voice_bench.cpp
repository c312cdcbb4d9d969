#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/synth_recipes.h"
#include "engine/voice.h"
#include "platform/math_path.h"

namespace {

using namespace quivertane;
constexpr float RATE = 48000.0f;
constexpr size_t BLOCK = 512;

// QUIVERTANE_MATH_PATH=plain, 8 or 16 times the voices on that path (the processor's best
// still limits it), to compare each path's cost before and after a change.
[[maybe_unused]] const bool PATH_CHOSEN = [] {
  const char* path = std::getenv("QUIVERTANE_MATH_PATH");
  if (!path) return false;
  const std::string p = path;
  limit_math_path(p == "plain" ? MathPath::Scalar : p == "8" ? MathPath::Lanes8 : MathPath::Lanes16);
  return true;
}();

// Renders blocks of `from` again and again, restarting it when it ends or has sounded
// `window` frames, and reports the wall time per rendered voice frame.
void run_voice(benchmark::State& state, const Voice& from, size_t window) {
  std::vector<float> out(BLOCK, 0.0f);
  Voice v = from;
  size_t done = 0, frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!render_voice_mono(v, out.data(), BLOCK, 1.0f / RATE) || (done += BLOCK) >= window) {
      v = from;
      done = 0;
    }
    frames += BLOCK;
    benchmark::DoNotOptimize(out.data());
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  state.counters["ns_per_voice_sample"] = ns / static_cast<double>(frames);
}

// With --benchmark_repetitions the fastest repetition is the figure least disturbed by other
// work on the machine.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// A held note of each instrument at each key, over its whole 12-second life (a drum pad
// over its length).
void BM_voice(benchmark::State& state) {
  const auto id = static_cast<InstrumentId>(state.range(0));
  const auto key = static_cast<uint8_t>(state.range(1));
  run_voice(state, make_voice(id, key, 0.8f, 0, 0, HELD_UNTIL_RELEASED, false), SIZE_MAX);
}
BENCHMARK(BM_voice)
    ->ArgsProduct({benchmark::CreateDenseRange(0, INSTRUMENT_COUNT - 1, 1), {36, 60, 84}})
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

// The first 4096 frames of a voice (phase 0) against 4096 frames deep in its release tail,
// where levels and filter states fall towards the subnormal range (phase 1).
void BM_voice_tail(benchmark::State& state) {
  const auto id = static_cast<InstrumentId>(state.range(0));
  const bool kit = is_drum_kit(id);
  const uint8_t key = kit ? FIRST_PAD_KEY + pads::CRASH_1 : 48;  // a crash, among the kits' longest pads
  const uint64_t hold = static_cast<uint64_t>(0.3f * RATE);
  Voice v = make_voice(id, key, 0.8f, 0, 0, hold, false);
  if (state.range(1) == 1) {
    // Skip to 90 % of the way through the release (through the pad for a kit).
    const float end = kit ? drum_pad_duration(id, drum_pad(key))
                          : 0.3f + std::log(1000.0f) / RELEASE_RATES[id];
    std::vector<float> scratch(BLOCK);
    while (v.elapsed < 0.9f * end - 4096.0f / RATE) render_voice_mono(v, scratch.data(), BLOCK, 1.0f / RATE);
  }
  run_voice(state, v, 4096);
}
BENCHMARK(BM_voice_tail)
    ->ArgsProduct({{instruments::GRAND_PIANO, instruments::STRINGS_PAD, instruments::ACID_BASS, instruments::WARM_PAD,
                    instruments::CHOIR_AHH, instruments::DRUM_KIT, instruments::SYNTH_PLUCK},
                   {0, 1}})
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

}  // namespace
