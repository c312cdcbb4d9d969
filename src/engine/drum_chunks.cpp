// The five drum kits a chunk of frames at a time on the 8-lane path (sixteen lanes for the swept
// drums where the processor has AVX-512): each pad's sound (drum_pad_map.h) over the chunk's
// frames, the noise and the filters frame by frame, the rest as vectors.
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/drum_pad_map.h"
#include "engine/synth_recipes.h"
#include "engine/vector_math.h"

#include "engine/avx2_begin.inc"

namespace quivertane {
// clang refuses vectors passed between its differently targeted helpers (lanes.h): its builds
// (the fuzz targets) take the plain formulas for every pad.
#if QUIVERTANE_VECTOR_RECIPES
namespace {

using lanes::f8;
constexpr float TAU = TWO_PI_F;
constexpr size_t GROUPS = VOICE_CHUNK / lanes::WIDTH;  // vectors of eight frames in a chunk

// A frame's noise value: a pad handed on draws it after the kit's own.
QUIVERTANE_LANES_INLINE float pad_noise(Voice& v, const PadSound& p) {
  if (p.handed_on) next_noise_state(v.noise_state);
  return next_noise_state(v.noise_state);
}
// The chunk's n noise values (pad_noise), each less its one-pole low-pass at coefficient c
// (state percussion[1]) where c > 0, else as drawn.
QUIVERTANE_LANES_INLINE void noise_run(Voice& v, const PadSound& p, size_t n, float c, float* out) {
  if (!(c > 0.0f)) {
    for (size_t i = 0; i < n; ++i) out[i] = pad_noise(v, p);
    return;
  }
  float a = v.percussion[1];
  for (size_t i = 0; i < n; ++i) {
    const float x = pad_noise(v, p);
    a = a + (x - a) * c;
    out[i] = x - a;
  }
  v.percussion[1] = a;
}
QUIVERTANE_LANES_INLINE size_t frames_before(const float* times, size_t n, float duration) {
  // The times step evenly, so both ends before the end put every frame before it.
  if (n > 0 && times[0] < duration && times[n - 1] < duration) return n;
  for (size_t i = 0; i < n; ++i)
    if (times[i] >= duration) return i;
  return n;
}

// --- The noise of a chunk, eight frames at a time ---

// One xorshift step is linear in the state's bits, so k steps are a fixed linear map M^k. Lane
// l starts 8 l steps ahead (a sum of the maps of the state's eight nibbles, from a table), and
// eight steps of all lanes then give the chunk's 64 values, the same numbers in the same order.
struct NoiseJumps {
  uint32_t lane[8][16][lanes::WIDTH];  // [nibble][value][lane]: M^(8 lane) of value << 4 nibble
};
constexpr uint32_t xorshift_step(uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}
constexpr NoiseJumps make_noise_jumps() {
  NoiseJumps j{};
  for (int c = 0; c < 8; ++c)
    for (uint32_t v = 0; v < 16; ++v) {
      uint32_t x = v << (4 * c);
      for (int l = 0; l < lanes::WIDTH; ++l) {
        j.lane[c][v][l] = x;
        for (int s = 0; s < lanes::WIDTH; ++s) x = xorshift_step(x);
      }
    }
  return j;
}
constexpr NoiseJumps NOISE_JUMPS = make_noise_jumps();

// out[0..n) = the next n values of next_noise_state, and the state after the n-th (out has
// room for VOICE_CHUNK values; n <= VOICE_CHUNK).
QUIVERTANE_LANES_INLINE void noise_chunk(uint32_t& state, size_t n, float* out) {
  static_assert(VOICE_CHUNK == 8 * lanes::WIDTH);
  typedef uint32_t u8 __attribute__((vector_size(32)));
  uint32_t x = state;
  if (x == 0) x = 0x12345678u;  // the generator's own restart, as next_noise_state does it
  u8 s = {};
  for (int c = 0; c < 8; ++c) {
    u8 part;
    std::memcpy(&part, NOISE_JUMPS.lane[c][(x >> (4 * c)) & 15u], sizeof part);
    s ^= part;
  }
  lanes::f8 rows[lanes::WIDTH];  // rows[i], lane l: the value of frame 8 l + i, as bits
  for (int i = 0; i < lanes::WIDTH; ++i) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    rows[i] = (lanes::f8)s;
  }
  lanes::transpose(rows);  // rows[g]: frames 8 g .. 8 g + 7
  alignas(32) uint32_t bits[VOICE_CHUNK];
  for (size_t g = 0; g < lanes::WIDTH; ++g) {
    const u8 b = (u8)rows[g];
    std::memcpy(bits + g * lanes::WIDTH, &b, sizeof b);
    // The unsigned value to a float in one rounding: both halves and their sum are exact
    // before it.
    const lanes::f8 hi = __builtin_convertvector((lanes::i8)(b >> 16), lanes::f8) * 65536.0f;
    const lanes::f8 lo = __builtin_convertvector((lanes::i8)(b & 0xFFFFu), lanes::f8);
    lanes::store(out + g * lanes::WIDTH, (hi + lo) * 4.656612873077393e-10f - 1.0f);
  }
  if (n > 0) state = bits[n - 1];
}

// --- The swept drums (kicks, toms, the Latin drums, the 808 boom) ---

// A swept drum's chunk up to its mix: the phase (sequential, each sum rounded as the formula's),
// and the noise, for either width of the mix below.
struct SweptChunk {
  alignas(64) float phase[VOICE_CHUNK], noise[VOICE_CHUNK];
};
QUIVERTANE_LANES_INLINE void swept_start(Voice& v, const SweptDrum& d, const float* times, size_t n, float dt,
                                         SweptChunk& c) {
  f8 t[GROUPS];
  const size_t groups = lanes::load_times(times, n, t);
  alignas(32) float step[VOICE_CHUNK];
  {
    const lanes::DecayRun<GROUPS> sweep(d.sweep_rate, t, groups, dt);
    for (size_t g = 0; g < groups; ++g) {
      const f8 f = d.proportional ? d.base * (1.0f + d.sweep * sweep[g]) : d.base + d.sweep * sweep[g];
      lanes::store(step + g * lanes::WIDTH, TAU * f * dt);
    }
  }
  noise_chunk(v.noise_state, n, c.noise);
  // Its remainder by 2 pi is a subtraction here, exactly (the sum stays below 4 pi), and taken
  // seldom enough that a branch keeps it off the chain of additions.
  float p = v.percussion[0];
  for (size_t i = 0; i < n; ++i) {
    p = p + step[i];
    if (__builtin_expect(p >= TAU, 0)) p = p - TAU;
    c.phase[i] = p;
  }
  v.percussion[0] = p;
}

// The kits' formulas (drum_lanes.inc) eight frames to a vector, and sixteen (AVX-512).
namespace w8 {
using V = lanes::f8;
namespace M = ::quivertane::lanes;
#define QUIVERTANE_RECIPE_TARGET QUIVERTANE_AVX2
#include "engine/drum_lanes.inc"
#undef QUIVERTANE_RECIPE_TARGET
}  // namespace w8
namespace w16 {
using V = lanes::f16;
namespace M = ::quivertane::lanes16;
#define QUIVERTANE_RECIPE_TARGET QUIVERTANE_AVX512
#include "engine/drum_lanes.inc"
#undef QUIVERTANE_RECIPE_TARGET
}  // namespace w16
using w8::fade_out;

QUIVERTANE_AVX2 size_t swept_chunk8(Voice& v, const PadSound& p, const float* times, size_t n, float dt, float* out) {
  return w8::swept_chunk(v, p, times, n, dt, out);
}
QUIVERTANE_AVX512 __attribute__((noinline)) size_t swept_chunk16(Voice& v, const PadSound& p, const float* times,
                                                                  size_t n, float dt, float* out) {
  return w16::swept_chunk(v, p, times, n, dt, out);
}

// --- The metallic hats, cymbals and cowbells, and the Latin kit's other pads (intrinsics beside
// the vectors) ---

// The sign (1, or -1 for 0 and below) of sin x for four floats: x reduced by multiples of pi in
// double with pi in two parts, exact enough that the sign is always the true one, as the
// library's sine gives it.
QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE __m128 sine_signs(__m128 x, bool zero_positive = false) {
  const __m256d d = _mm256_cvtps_pd(x);
  const __m256d k = _mm256_round_pd(_mm256_mul_pd(d, _mm256_set1_pd(0.31830988618379067154)),
                                    _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  const __m256d r = _mm256_fnmadd_pd(k, _mm256_set1_pd(1.2246467991473532e-16),
                                     _mm256_fnmadd_pd(k, _mm256_set1_pd(3.141592653589793116), d));
  // sin x = (-1)^k sin r with |r| <= pi / 2.
  const __m256i odd = _mm256_slli_epi64(_mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(k)), 63);
  const __m256d s = _mm256_xor_pd(r, _mm256_castsi256_pd(odd));
  // sin 0 = +0: -1 as a sign, +1 by its sign bit.
  const __m256d positive = zero_positive ? _mm256_cmp_pd(s, _mm256_setzero_pd(), _CMP_GE_OQ)
                                         : _mm256_cmp_pd(s, _mm256_setzero_pd(), _CMP_GT_OQ);
  return _mm256_cvtpd_ps(_mm256_blendv_pd(_mm256_set1_pd(-1.0), _mm256_set1_pd(1.0), positive));
}

// The Latin kit's metal, noise and click pads (its drums are swept).
QUIVERTANE_AVX2 size_t latin_chunk(Voice& v, const PadSound& p, const float* times, size_t n, float dt, float* out) {
  const LatinPad& pad = p.latin;
  f8 t[GROUPS];
  const size_t groups = lanes::load_times(times, n, t);
  alignas(32) float noise[VOICE_CHUNK];
  noise_run(v, p, n, pad.family == LatinPad::Noise ? pad.a : 0.0f, noise);
  const lanes::DecayRun<GROUPS> e(pad.k, t, groups, dt);
  const lanes::DecayRun<GROUPS> click(LATIN_CLICK_RATE, t, pad.family == LatinPad::Click ? groups : 1, dt);
  for (size_t g = 0; g < groups; ++g) {
    const f8 s = w8::latin_mix(pad, t[g], e[g], click[g], lanes::load(noise + g * lanes::WIDTH),
                               [&](float hz) QUIVERTANE_INLINE_LAMBDA -> f8 {
                                 const __m256 arg = (TAU * hz) * t[g];
                                 return _mm256_set_m128(sine_signs(_mm256_extractf128_ps(arg, 1), true),
                                                        sine_signs(_mm256_castps256_ps128(arg), true));
                               });
    lanes::store(out + g * lanes::WIDTH, fade_out(s, t[g], pad.duration));
  }
  return frames_before(times, n, pad.duration);
}

QUIVERTANE_AVX2 size_t metal_chunk(Voice& v, const PadSound& p, const float* times, size_t n, float dt, float* out) {
  const MetalDrum& m = p.metal;
  f8 t[GROUPS];
  const size_t groups = lanes::load_times(times, n, t);
  alignas(32) float noise[VOICE_CHUNK], x[VOICE_CHUNK], low[VOICE_CHUNK];
  for (size_t i = 0; i < n; ++i) {
    noise[i] = pad_noise(v, p);
  }
  // Six square waves at inharmonic pitches (two for the cowbell), summed in the formula's order.
  const SineSet& set = m.cowbell ? COWBELL_SQUARES : METAL;
  const int count = m.cowbell ? 2 : 6;
  for (size_t g = 0; g < groups; ++g) {
    f8 sum = lanes::splat(0.0f);
    for (int j = 0; j < count; ++j) {
      const __m256 arg = set.omega[j] * t[g];
      sum += _mm256_set_m128(sine_signs(_mm256_extractf128_ps(arg, 1)), sine_signs(_mm256_castps256_ps128(arg)));
    }
    lanes::store(x + g * lanes::WIDTH, w8::metal_input(m, sum, lanes::load(noise + g * lanes::WIDTH)));
  }
  float a = v.percussion[1];
  for (size_t i = 0; i < n; ++i) low[i] = a = a + (x[i] - a) * m.coefficient;
  v.percussion[1] = a;
  const lanes::DecayRun<GROUPS> e(m.rate, t, groups, dt);
  for (size_t g = 0; g < groups; ++g) {
    const f8 lows = lanes::load(low + g * lanes::WIDTH);
    const f8 s = w8::metal_mix(m, lanes::load(x + g * lanes::WIDTH), lows, e[g]);
    lanes::store(out + g * lanes::WIDTH, fade_out(s, t[g], p.duration));
  }
  return frames_before(times, n, p.duration);
}

// --- The snares, claps, rides, rims and shakers ---

QUIVERTANE_AVX2 size_t snare_chunk(Voice& v, const PadSound& p, const float* times, size_t n, float dt, float* out) {
  const SnareDrum& d = p.snare;
  f8 t[GROUPS];
  const size_t groups = lanes::load_times(times, n, t);
  alignas(32) float noise[VOICE_CHUNK], low[VOICE_CHUNK];
  float a = v.percussion[1];
  for (size_t i = 0; i < n; ++i) {
    const float x = noise[i] = next_noise_state(v.noise_state);
    low[i] = a = a + (x - a) * d.coefficient;
  }
  v.percussion[1] = a;
  const lanes::DecayRun<GROUPS> tone_decay(d.tone_rate, t, groups, dt), noise_decay(d.noise_rate, t, groups, dt);
  for (size_t g = 0; g < groups; ++g) {
    const f8 hiss = lanes::load(noise + g * lanes::WIDTH) - lanes::load(low + g * lanes::WIDTH);
    const f8 s = w8::snare_mix(d, t[g], tone_decay[g], noise_decay[g], hiss);
    lanes::store(out + g * lanes::WIDTH, fade_out(s, t[g], p.duration));
  }
  return frames_before(times, n, p.duration);
}

QUIVERTANE_AVX2 size_t clap_chunk(Voice& v, const PadSound& p, const float* times, size_t n, float* out) {
  const float tail = p.clap_tail;
  const size_t groups = lanes::groups_of(n);
  alignas(32) float band[VOICE_CHUNK];
  float a = v.percussion[1], b = v.percussion[2];
  for (size_t i = 0; i < n; ++i) {
    const float x = next_noise_state(v.noise_state);
    a = a + (x - a) * CLAP_BAND_COEFFICIENTS[0];
    b = b + (x - b) * CLAP_BAND_COEFFICIENTS[1];
    band[i] = a - b;
  }
  v.percussion[1] = a, v.percussion[2] = b;
  for (size_t g = 0; g < groups; ++g) {
    const f8 t = lanes::load(times + g * lanes::WIDTH);
    const f8 s = w8::clap_mix(lanes::load(band + g * lanes::WIDTH), t, tail);
    lanes::store(out + g * lanes::WIDTH, fade_out(s, t, p.duration));
  }
  return frames_before(times, n, p.duration);
}

QUIVERTANE_AVX2 size_t ride_chunk(Voice& v, const PadSound& p, const float* times, size_t n, float dt, float* out) {
  const RideDrum& d = p.ride;
  f8 t[GROUPS];
  const size_t groups = lanes::load_times(times, n, t);
  alignas(32) float hiss[VOICE_CHUNK];
  noise_run(v, p, n, RIDE_HISS_COEFFICIENT, hiss);
  const lanes::DecayRun<GROUPS> ring(d.rate, t, groups, dt), burst(RIDE_BURST_RATE, t, groups, dt);
  const float* w = d.bell->omega;
  for (size_t g = 0; g < groups; ++g) {
    f8 s[RIDE_BELL_SINES];
    for (int k = 0; k < RIDE_BELL_SINES; ++k) s[k] = lanes::sin(w[k] * t[g]);
    const f8 x = w8::ride_mix(s, ring[g], burst[g], lanes::load(hiss + g * lanes::WIDTH));
    lanes::store(out + g * lanes::WIDTH, fade_out(x, t[g], p.duration));
  }
  return frames_before(times, n, p.duration);
}

QUIVERTANE_AVX2 size_t short_chunk(Voice& v, const PadSound& p, const float* times, size_t n, float dt, float* out) {
  const ShortDrum& d = p.short_drum;
  const bool rim = d.hz1 > 0.0f;
  f8 t[GROUPS];
  const size_t groups = lanes::load_times(times, n, t);
  alignas(32) float noise[VOICE_CHUNK];
  noise_run(v, p, n, rim ? 0.0f : SHAKER_HISS_COEFFICIENT, noise);
  const lanes::DecayRun<GROUPS> e(d.rate, t, groups, dt);
  for (size_t g = 0; g < groups; ++g) {
    const f8 s = w8::short_mix(d, t[g], e[g], lanes::load(noise + g * lanes::WIDTH));
    lanes::store(out + g * lanes::WIDTH, fade_out(s, t[g], p.duration));
  }
  return frames_before(times, n, p.duration);
}

}  // namespace
#endif

#include "engine/avx2_end.inc"

size_t kit_chunk(Voice& v, const float* t, size_t n, float dt, float* out, bool& done) {
  done = false;
#if QUIVERTANE_VECTOR_RECIPES
  const PadSound& p = pad_sound(v.instrument, drum_pad(v.key));
  done = true;
  switch (p.kind) {
    case PadSound::Swept:
      if (wide_vector_math_active()) return swept_chunk16(v, p, t, n, dt, out);
      return swept_chunk8(v, p, t, n, dt, out);
    case PadSound::Snare: return snare_chunk(v, p, t, n, dt, out);
    case PadSound::Clap: return clap_chunk(v, p, t, n, out);
    case PadSound::Short: return short_chunk(v, p, t, n, dt, out);
    case PadSound::Ride: return ride_chunk(v, p, t, n, dt, out);
    case PadSound::Metal: return metal_chunk(v, p, t, n, dt, out);
    case PadSound::Latin: return latin_chunk(v, p, t, n, dt, out);
    default: done = false; return 0;
  }
#else
  (void)v, (void)t, (void)n, (void)dt, (void)out;
  return 0;
#endif
}

}  // namespace quivertane
