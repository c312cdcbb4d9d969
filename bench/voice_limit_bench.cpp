// What one core can do with the voices: a reference kernel per instrument (the bare arithmetic
// of its recipe, with none of the voice's bookkeeping) and the most voices of the costliest
// instrument the block renderer sustains in real time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/lanes.h"
#include "engine/renderer.h"
#include "engine/voice.h"
#include "model/numeric.h"

// Vectors pass between inlined helpers only.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace quivertane {
namespace {

constexpr float RATE = 48000.0f;
constexpr size_t BLOCK = 512;
constexpr int LANES = lanes::WIDTH;

// What one frame of a recipe costs, counted in the operations the recipe cannot avoid.
struct RecipeCost {
  int damped = 0;   // sines with their own decay
  int steady = 0;   // sines without decay
  int decays = 0;   // exponential decays of t
  int coefficients = 0;  // moving filter cutoffs, one exponential each
  int tanhs = 0;    // saturations
  int poles = 0;    // one-pole low-pass steps (sequential)
  int oscillators = 0;  // band-limited saws or squares with their phase steps (sequential)
  int small_sines = 0;  // sines of an argument within a few radians (FM, phase modulation, drum phase)
  int noises = 0;   // xorshift draws (sequential)
  int breath = 0;   // a libm sine of a large argument per frame
};

RecipeCost recipe_cost(InstrumentId id) {
  const Voice v = make_voice(id, 60, 0.8f, 0, 0, HELD_UNTIL_RELEASED, false);
  RecipeCost c;
  switch (id) {
    case 0: case 5: case 7: case 8: case 9: case 15: case 16: case 19: case 20: c.damped = v.plan.sines; break;
    case 21: c.damped = v.plan.sines; c.steady = 1; break;
    case 28: c.damped = v.plan.sines; c.tanhs = 1; c.poles = 1; break;
    case 18: case 2: c.steady = v.plan.sines; break;
    case 10: c.steady = v.plan.sines + 1; break;
    case 13: c.steady = 1; c.damped = 1; break;
    case 1: c.steady = 1; c.damped = 1; c.decays = 2; c.small_sines = 2; break;
    case 23: c.steady = 2; c.decays = 1; c.small_sines = 2; c.breath = 1; break;
    case 3: case 22: c.oscillators = 2; c.decays = 1; c.coefficients = 1; c.poles = 1; break;
    case 4: c.oscillators = 2; c.decays = 2; c.coefficients = 1; c.poles = 1; break;
    case 6: c.oscillators = 3; c.poles = 1; break;
    case 11: c.oscillators = 2; c.decays = 1; c.coefficients = 1; c.poles = 1; break;
    case 12: c.oscillators = 5; c.decays = 1; c.coefficients = 1; c.poles = 1; break;
    case 14: c.oscillators = 1; c.decays = 1; c.coefficients = 1; c.poles = 2; break;
    case 17: c.oscillators = 3; c.steady = 1; c.decays = 1; c.coefficients = 1; c.poles = 1; break;
    case 27: c.oscillators = 1; c.small_sines = 1; c.decays = 2; c.coefficients = 1; c.poles = 1; break;
    case 29: c.oscillators = 2; c.decays = 2; c.coefficients = 1; c.poles = 2; break;
    case 26: c.oscillators = 1; c.decays = 3; c.tanhs = 1; c.small_sines = 1; break;
    // The kits at key 60 play their kick (pad 0): a swept drum sine, decays, noise.
    case 24: c.decays = 3; c.small_sines = 1; c.noises = 1; break;
    case 25: c.decays = 3; c.small_sines = 1; c.tanhs = 1; c.noises = 1; break;
    case 30: c.decays = 3; c.small_sines = 1; c.tanhs = 1; c.noises = 1; break;
    case 31: c.decays = 4; c.small_sines = 2; c.tanhs = 1; c.noises = 1; break;
    case 32: c.decays = 4; c.small_sines = 2; c.noises = 1; break;
    default: break;
  }
  return c;
}

// The kernel: RecipeCost's operations over one block, eight frames to a vector where the
// recipe allows it (sines as rotating phasors, exponentials, tanh and small sines as
// polynomials), frame by frame where it does not (filters, phase steps, noise).
struct Kernel {
  std::vector<float> re, im;           // phasors, eight frames per sine
  std::vector<float> rot_re, rot_im;   // and their eight-frame steps
  float poles[2] = {};
  float phases[5] = {};
  uint32_t noise = 0x9E3779B9u;
  float t0 = 0.0f;
};

QUIVERTANE_AVX2 void run_kernel(Kernel& k, const RecipeCost& c, float* out) {
  using lanes::f8;
  const float dt = 1.0f / RATE;
  const int sines = c.damped + c.steady;
  const f8 ramp = {0, 1, 2, 3, 4, 5, 6, 7};
  alignas(32) float x[LANES];
  for (size_t g = 0; g < BLOCK; g += LANES) {
    f8 acc = lanes::splat(0.0f);
    const f8 t = k.t0 + (static_cast<float>(g) + ramp) * dt;
    for (int s = 0; s < sines; ++s) {
      float* pre = &k.re[static_cast<size_t>(s) * LANES];
      float* pim = &k.im[static_cast<size_t>(s) * LANES];
      const f8 re = lanes::load(pre), im = lanes::load(pim);
      const float cr = k.rot_re[static_cast<size_t>(s)], ci = k.rot_im[static_cast<size_t>(s)];
      acc += im;
      lanes::store(pre, re * cr - im * ci);
      lanes::store(pim, re * ci + im * cr);
    }
    for (int d = 0; d < c.decays + c.coefficients; ++d) acc *= lanes::exp(-(3.0f + static_cast<float>(d)) * t);
    for (int s = 0; s < c.small_sines; ++s) acc += lanes::sin(acc * 0.25f);
    for (int h = 0; h < c.tanhs; ++h) acc = lanes::tanh(acc);
    lanes::store(x, acc);
    for (int l = 0; l < LANES; ++l) {
      float y = x[l];
      for (int o = 0; o < c.oscillators; ++o) {
        float p = k.phases[o] + 0.0054f * static_cast<float>(o + 1);
        p = p >= 1.0f ? p - 1.0f : p;
        k.phases[o] = p;
        y += 2.0f * p - 1.0f;
      }
      for (int n = 0; n < c.noises; ++n) {
        uint32_t s = k.noise;
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        k.noise = s;
        y += static_cast<float>(s) * 4.656613e-10f - 1.0f;
      }
      for (int b = 0; b < c.breath; ++b) y += 0.06f * std::sin(12345.678f * (k.t0 + static_cast<float>(g + l) * dt));
      for (int pl = 0; pl < c.poles; ++pl) y = k.poles[pl] = k.poles[pl] + (y - k.poles[pl]) * 0.1f;
      out[g + static_cast<size_t>(l)] = y;
    }
  }
  k.t0 += static_cast<float>(BLOCK) * dt;
  if (k.t0 > 12.0f) k.t0 = 0.0f;
}

// BM_voice_limit/<id>: the reference kernel of an instrument's recipe at key 60, per frame.
void BM_voice_limit(benchmark::State& state) {
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
    state.SkipWithError("the reference kernel needs AVX2 and FMA");
    return;
  }
  const RecipeCost c = recipe_cost(static_cast<InstrumentId>(state.range(0)));
  Kernel k;
  const int sines = c.damped + c.steady;
  for (int s = 0; s < sines; ++s) {
    const double w = 2.0 * 3.141592653589793 * 261.63 * (s + 1) / RATE;
    const double d = s < c.damped ? std::exp(-(1.3 + 0.75 * s) / RATE) : 1.0;
    for (int l = 0; l < LANES; ++l) {
      k.re.push_back(static_cast<float>(std::cos(w * l) * std::pow(d, l)));
      k.im.push_back(static_cast<float>(std::sin(w * l) * std::pow(d, l)));
    }
    k.rot_re.push_back(static_cast<float>(std::cos(w * LANES) * std::pow(d, LANES)));
    k.rot_im.push_back(static_cast<float>(std::sin(w * LANES) * std::pow(d, LANES)));
  }
  std::vector<float> out(BLOCK);
  size_t frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    run_kernel(k, c, out.data());
    benchmark::DoNotOptimize(out.data());
    frames += BLOCK;
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  state.counters["ns_per_voice_sample"] = ns / static_cast<double>(frames);
}
BENCHMARK(BM_voice_limit)->DenseRange(0, INSTRUMENT_COUNT - 1, 1)->UseRealTime();

constexpr uint8_t CEILING_KEYS[] = {36, 43, 48, 55, 60, 67, 72, 79, 84};

// A new held voice of the instrument; the keys and tracks go round.
Voice ceiling_voice(InstrumentId id, size_t index, size_t tracks) {
  const uint8_t key = CEILING_KEYS[index % std::size(CEILING_KEYS)];
  return make_voice(id, key, 0.8f, index % tracks, 0, HELD_UNTIL_RELEASED, false);
}

// Seconds the block renderer takes for one 512-frame block with `voices` voices of `id`
// sounding, the fastest of several blocks (the least disturbed by other work on the machine).
double block_seconds(InstrumentId id, size_t voices) {
  constexpr size_t TRACKS = 8;
  Project p;
  p.sample_rate = RATE;
  for (size_t t = 0; t < TRACKS; ++t) {
    Track track;
    track.instrument = id;
    p.tracks.push_back(track);
  }
  Renderer r;
  r.voices.reserve(voices);
  for (size_t i = 0; i < voices; ++i) r.voices.push_back(ceiling_voice(id, i, TRACKS));
  // Spread the voices over the start of their lives, a block apart.
  std::vector<float> scratch(BLOCK);
  for (size_t i = 0; i < voices; ++i) {
    for (size_t b = 0; b < i % 8; ++b) render_voice_mono(r.voices[i], scratch.data(), BLOCK, 1.0f / RATE);
  }
  double best = 1e9;
  for (int round = 0; round < 12; ++round) {
    // Voices that ended (a drum pad, the 12-second limit) are replaced, outside the timing.
    for (size_t i = r.voices.size(); i < voices; ++i) r.voices.push_back(ceiling_voice(id, i, TRACKS));
    const auto t0 = std::chrono::steady_clock::now();
    render_block(r, p, 0, false, BLOCK);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// The instrument whose voice costs the most at key 60 over its first second.
InstrumentId costliest_instrument() {
  InstrumentId worst = 0;
  double worst_seconds = 0.0;
  std::vector<float> out(BLOCK);
  for (int id = 0; id < INSTRUMENT_COUNT; ++id) {
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
      Voice v = make_voice(static_cast<InstrumentId>(id), 60, 0.8f, 0, 0, HELD_UNTIL_RELEASED, false);
      const auto t0 = std::chrono::steady_clock::now();
      for (int b = 0; b < 40; ++b) render_voice_mono(v, out.data(), BLOCK, 1.0f / RATE);
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    if (best > worst_seconds) worst_seconds = best, worst = static_cast<InstrumentId>(id);
  }
  return worst;
}

// BM_poly_ceiling: the most voices of the costliest instrument one 512-frame block at 48 kHz
// renders within 80 % of the block's own duration on one core (a binary search over counts).
void BM_poly_ceiling(benchmark::State& state) {
  const double budget = 0.8 * static_cast<double>(BLOCK) / RATE;
  InstrumentId id = 0;
  size_t ceiling = 0;
  for (auto _ : state) {
    id = costliest_instrument();
    size_t lo = 0, hi = 16384;
    while (lo < hi) {
      const size_t mid = (lo + hi + 1) / 2;
      if (block_seconds(id, mid) <= budget)
        lo = mid;
      else
        hi = mid - 1;
    }
    ceiling = lo;
  }
  state.counters["voices"] = static_cast<double>(ceiling);
  state.counters["instrument"] = static_cast<double>(id);
}
BENCHMARK(BM_poly_ceiling)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quivertane
