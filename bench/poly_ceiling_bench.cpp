// What one core can do with the voices: the most voices of the costliest voice the block
// renderer sustains in real time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/renderer.h"
#include "engine/voice.h"
#include "support/thread_clock.h"

namespace quivertane {
namespace {

constexpr float RATE = 48000.0f;
constexpr size_t BLOCK = 512;

// The voice the ceiling is counted in: an instrument at a key.
struct Costliest {
  InstrumentId id = 0;
  uint8_t key = 60;
};

// A new held voice of the costliest kind; the tracks go round.
Voice ceiling_voice(Costliest c, size_t index, size_t tracks) {
  return make_voice(c.id, c.key, 0.8f, index % tracks, 0, HELD_UNTIL_RELEASED, false);
}

// Seconds the block renderer takes for one 512-frame block with `voices` voices of the kind `c`
// sounding, the fastest of several blocks (the least disturbed by other work on the machine).
double block_seconds(Costliest c, size_t voices) {
  constexpr size_t TRACKS = 8;
  Project p;
  p.sample_rate = RATE;
  for (size_t t = 0; t < TRACKS; ++t) {
    Track track;
    track.instrument = c.id;
    p.tracks.push_back(track);
  }
  Renderer r;
  r.voices.reserve(voices);
  for (size_t i = 0; i < voices; ++i) r.voices.push_back(ceiling_voice(c, i, TRACKS));
  // Spread the voices over the start of their lives, a block apart.
  std::vector<float> scratch(BLOCK);
  for (size_t i = 0; i < voices; ++i) {
    for (size_t b = 0; b < i % 8; ++b) render_voice_mono(r.voices[i], scratch.data(), BLOCK, 1.0f / RATE);
  }
  double best = 1e9;
  for (int round = 0; round < 12; ++round) {
    // Voices that ended (a drum pad, the 12-second limit) are replaced, outside the timing.
    for (size_t i = r.voices.size(); i < voices; ++i) r.voices.push_back(ceiling_voice(c, i, TRACKS));
    const double t0 = thread_seconds();
    render_block(r, p, 0, false, BLOCK);
    best = std::min(best, thread_seconds() - t0);
  }
  return best;
}

// The costliest of BM_voice's cases (every instrument at keys 36, 60 and 84, a held note over
// its whole life): each the fastest of five whole lives, so that the choice and its cost repeat.
Costliest costliest_voice() {
  Costliest worst;
  double worst_ns = 0.0;
  std::vector<float> out(BLOCK);
  for (int id = 0; id < INSTRUMENT_COUNT; ++id) {
    for (uint8_t key : {36, 60, 84}) {
      double best = 1e9;
      for (int round = 0; round < 5; ++round) {
        Voice v = make_voice(static_cast<InstrumentId>(id), key, 0.8f, 0, 0, HELD_UNTIL_RELEASED, false);
        size_t frames = 0;
        const double t0 = thread_seconds();
        while (render_voice_mono(v, out.data(), BLOCK, 1.0f / RATE)) frames += BLOCK;
        frames += BLOCK;
        const double ns = 1e9 * (thread_seconds() - t0);
        best = std::min(best, ns / static_cast<double>(frames));
      }
      if (best > worst_ns) worst_ns = best, worst = {static_cast<InstrumentId>(id), key};
    }
  }
  return worst;
}

// The most voices of one kind one 512-frame block at 48 kHz renders within 80 % of the block's
// own duration on one core, in processor time (a binary search over counts).
size_t ceiling_of(const Costliest& voice) {
  const double budget = 0.8 * static_cast<double>(BLOCK) / RATE;
  size_t lo = 0, hi = 16384;
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (block_seconds(voice, mid) <= budget)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

// BM_poly_ceiling: the ceiling of the costliest voice.
void BM_poly_ceiling(benchmark::State& state) {
  Costliest worst;
  size_t ceiling = 0;
  for (auto _ : state) {
    worst = costliest_voice();
    ceiling = ceiling_of(worst);
  }
  state.counters["voices"] = static_cast<double>(ceiling);
  state.counters["instrument"] = static_cast<double>(worst.id);
  state.counters["key"] = static_cast<double>(worst.key);
}
BENCHMARK(BM_poly_ceiling)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The most voices of one instrument at one key a block renders within the same budget: the Choir
// at key 36, whose 48 sines make the most a voice reads from memory every block.
void BM_poly_ceiling_of(benchmark::State& state) {
  const Costliest voice{static_cast<InstrumentId>(state.range(0)), static_cast<uint8_t>(state.range(1))};
  size_t ceiling = 0;
  for (auto _ : state) {
    ceiling = ceiling_of(voice);
  }
  state.counters["voices"] = static_cast<double>(ceiling);
}
BENCHMARK(BM_poly_ceiling_of)->Args({instruments::CHOIR_AHH, 36})->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quivertane
