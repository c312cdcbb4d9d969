// The melodic recipes a chunk of frames at a time, on the 8-lane path: additive sums from
// phasor banks, exponentials, tanh and sines as vectors over the chunk, and only the truly
// sequential parts (phase steps, filters) frame by frame.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/synth_recipes.h"
#include "engine/vector_math.h"
#include "model/numeric.h"

namespace quivertane {
namespace {

// z x w in double.
void turn(double& re, double& im, double w_re, double w_im) {
  const double r = re * w_re - im * w_im;
  im = re * w_im + im * w_re;
  re = r;
}

// step^n for 0 < n <= VOICE_CHUNK, by squaring.
void power(double step_re, double step_im, size_t n, double& out_re, double& out_im) {
  out_re = 1.0, out_im = 0.0;
  for (; n; n >>= 1) {
    if (n & 1) turn(out_re, out_im, step_re, step_im);
    turn(step_re, step_im, step_re, step_im);
  }
}

}  // namespace
}  // namespace quivertane

// Everything from here to the end of the recipes is compiled for AVX2 and FMA, the vector
// helpers included: GCC builds a broadcast lane by lane (five instructions instead of one) in
// a helper of the baseline target inlined into an AVX2 function, and hoists its constants into
// spilled registers. The helpers have internal linkage, so this file's copies stay its own.
#if defined(__x86_64__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif
#include "engine/lanes.h"

// Vectors pass between the inlined helpers only, never across a call boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace quivertane {

using namespace instruments;

namespace {

#if QUIVERTANE_VECTOR_RECIPES
// The flute's breath takes the library's sine of a large argument each frame, which costs more
// than the rest of the voice. That argument depends only on the frame's number and the sample
// rate, so every flute note repeats the sines of the notes before it: each frame's last argument
// and sine are kept (a fixed table, so the audio thread allocates nothing; an entry holds both,
// so a render at another rate, or on another thread at the same moment, can only recompute it).
constexpr size_t BREATH_FRAMES = 12 * 48000 + VOICE_CHUNK + 1;
std::atomic<uint64_t> breath_memo[BREATH_FRAMES];

float breath_sine(uint64_t frame, float x) {
  if (frame >= BREATH_FRAMES) return std::sin(x);
  const uint32_t key = std::bit_cast<uint32_t>(x);
  const uint64_t kept = breath_memo[frame].load(std::memory_order_relaxed);
  if (static_cast<uint32_t>(kept) == key) return std::bit_cast<float>(static_cast<uint32_t>(kept >> 32));
  const float s = std::sin(x);
  breath_memo[frame].store(static_cast<uint64_t>(std::bit_cast<uint32_t>(s)) << 32 | key, std::memory_order_relaxed);
  return s;
}

using lanes::f8;
using lanes::splat;
constexpr float TAU = TWO_PI_F;
constexpr size_t GROUPS = VOICE_CHUNK / lanes::WIDTH;

using lanes::groups_of;

typedef double d4 __attribute__((vector_size(32)));

// Moves every phasor n frames on; a whole chunk four phasors at a time (the same products as
// one at a time: the unused entries past `sines` are zero and stay zero).
QUIVERTANE_AVX2 void advance(PhasorBank& b, int sines, size_t n) {
  static_assert(MAX_PARTIAL_SINES % 4 == 0);
  // x w, four phasors at a time.
  auto turn4 = [](d4& re, d4& im, d4 w_re, d4 w_im) QUIVERTANE_INLINE_LAMBDA {
    const d4 r = re * w_re - im * w_im;
    im = re * w_im + im * w_re;
    re = r;
  };
  const PhasorSteps st = b.steps();
  for (int j = 0; j < sines; j += 4) {
    d4 zr, zi, wr, wi;
    std::memcpy(&zr, &b.z_re[j], sizeof zr);
    std::memcpy(&zi, &b.z_im[j], sizeof zi);
    if (n == VOICE_CHUNK) {
      std::memcpy(&wr, &st.chunk_re[j], sizeof wr);
      std::memcpy(&wi, &st.chunk_im[j], sizeof wi);
    } else {
      // step^n by squaring, as power() does it one phasor at a time (a chunk cut short: the
      // last of a block or of a voice).
      d4 sr, si;
      std::memcpy(&sr, &st.step_re[j], sizeof sr);
      std::memcpy(&si, &st.step_im[j], sizeof si);
      wr = d4{1.0, 1.0, 1.0, 1.0}, wi = d4{0.0, 0.0, 0.0, 0.0};
      for (size_t m = n; m; m >>= 1) {
        if (m & 1) turn4(wr, wi, sr, si);
        turn4(sr, si, sr, si);
      }
    }
    turn4(zr, zi, wr, wi);
    std::memcpy(&b.z_re[j], &zr, sizeof zr);
    std::memcpy(&b.z_im[j], &zi, sizeof zi);
  }
}

QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE f8 fma(f8 a, f8 b, f8 c) { return _mm256_fmadd_ps(a, b, c); }
// *p in every lane, as one load (the compiler sometimes assembles a splat lane by lane).
QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE f8 broadcast(const float* p) { return _mm256_broadcast_ss(p); }

// sine[i] = the library's sine of sine[i], for the n frames from `clock` (see breath_sine).
void breath_sines(uint64_t clock, size_t n, float* sine) {
  for (size_t i = 0; i < n; ++i) sine[i] = breath_sine(clock + i, sine[i]);
}

// The phasor lanes eight frames at a time, and the recipes on them.
namespace w8 {
using V = f8;
constexpr size_t W = lanes::WIDTH;
namespace M = ::quivertane::lanes;
QUIVERTANE_LANES_INLINE V splat_v(float x) { return lanes::splat(x); }
#define QUIVERTANE_RECIPE_TARGET QUIVERTANE_AVX2
#include "engine/phasor_lanes.inc"
#undef QUIVERTANE_RECIPE_TARGET
}  // namespace w8
using w8::argument_error;
using w8::bank_pair;
using w8::corrected_sine;
using w8::Lanes;
using w8::sine_at;
using w8::start_lanes;
using w8::step_lanes;

// How far a sine's phasor is brought towards the formula's rounded argument (the plan chooses
// per sine, see plan_corrections): sin(theta + delta) to first order (im + delta re), to
// second (im (1 - delta^2 / 2) + delta re), or exactly (im cos delta + re sin delta).
enum class Correction { First, Second, Exact };

// cos(x) - 1 and sin(x) for |x| <= pi / 4 (Taylor polynomials, below float rounding there).
template <class V>
QUIVERTANE_LANES_INLINE void small_sincos(V x, V& sin_out, V& cos_less_one) {
  const V x2 = x * x;
  V c = 1.0f / 40320.0f + x2 * 0.0f;
  c = c * x2 - 1.0f / 720.0f;
  c = c * x2 + 1.0f / 24.0f;
  c = c * x2 - 0.5f;
  cos_less_one = c * x2;
  V p = 2.7557319223985893e-06f + x2 * 0.0f;
  p = p * x2 - 1.9841269841269841e-04f;
  p = p * x2 + 8.3333333333333333e-03f;
  p = p * x2 - 1.6666666666666667e-01f;
  sin_out = x + x * x2 * p;
}

// One sine's constants for a chunk of the sixteen-lane sum, each taken with one broadcast.
struct Sines16 {
  alignas(64) float zr[MAX_PARTIAL_SINES], zi[MAX_PARTIAL_SINES];          // z in floats
  alignas(64) float zr_half[MAX_PARTIAL_SINES], zi_half[MAX_PARTIAL_SINES];  // z / 2
  alignas(64) float minus_w[MAX_PARTIAL_SINES];
  alignas(64) float sr[MAX_PARTIAL_SINES], si_half[MAX_PARTIAL_SINES], si_twice[MAX_PARTIAL_SINES];  // the step
  alignas(64) float twice_re[MAX_PARTIAL_SINES], norm[MAX_PARTIAL_SINES];  // the recurrence's 2 Re(s), |s|^2
};

// The sines from..to of the sixteen-lane sum, all corrected the same way (see bank_sum16_groups).
// CARRIED: the phasors come from `carry`, the recurrence taking the first group too; else from
// the bank's z. CARRY_OUT: the phasors of the next chunk's first group, and of this one's last,
// go to `carry`.
template <Correction C, size_t G, bool DECAYS, bool CARRIED, bool CARRY_OUT>
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE void sum_sines16(const PhasorSteps b, const Sines16& k, PhasorCarry& carry,
                                                           int from, int to, const __m512 (&tg)[G],
                                                           const __m512 (&dg)[G], __m512 (&halves)[G],
                                                           __m512 (&corrections)[G]) {
  for (int j = from; j < to; ++j) {
    __m512 r, i, r_before, i_before;
    if constexpr (CARRIED) {
      r = _mm512_load_ps(carry.re[j].data()), i = _mm512_load_ps(carry.im[j].data());
      r_before = _mm512_load_ps(carry.re_before[j].data()), i_before = _mm512_load_ps(carry.im_before[j].data());
    } else {
      const __m512 lr = _mm512_loadu_ps(b.lane_re[j].data()), li = _mm512_loadu_ps(b.lane_im[j].data());
      r = _mm512_fmsub_ps(_mm512_set1_ps(k.zr[j]), lr, _mm512_mul_ps(_mm512_set1_ps(k.zi[j]), li));
      i = _mm512_fmadd_ps(_mm512_set1_ps(k.zr_half[j]), li, _mm512_mul_ps(_mm512_set1_ps(k.zi_half[j]), lr));
      r_before = r, i_before = i;
    }
    const float* twice_f = CARRIED ? carry.twice_re : k.twice_re;
    const float* norm_f = CARRIED ? carry.norm : k.norm;
    const __m512 w = _mm512_set1_ps(CARRIED ? carry.minus_w[j] : k.minus_w[j]);
#pragma GCC unroll 4
    for (size_t g = 0; g < G; ++g) {
      // h = -delta: the product and its exact rounding error, less w times the time's.
      const __m512 p = _mm512_mul_ps(w, tg[g]);
      const __m512 h = _mm512_fmsub_ps(w, dg[g], _mm512_fmsub_ps(w, tg[g], p));
      halves[g] = _mm512_add_ps(halves[g], i);
      if constexpr (C == Correction::First) {
        corrections[g] = _mm512_fnmadd_ps(h, r, corrections[g]);
      } else if constexpr (C == Correction::Second) {
        corrections[g] = _mm512_fnmadd_ps(h, _mm512_fmadd_ps(h, i, r), corrections[g]);
      } else {
        __m512 sd, cd;
        small_sincos(-h, sd, cd);
        corrections[g] = _mm512_fmadd_ps(_mm512_add_ps(i, i), cd, _mm512_fmadd_ps(r, sd, corrections[g]));
      }
      if (g + 1 == G && !CARRY_OUT) break;
      __m512 nr, ni;
      if (g == 0 && !CARRIED) {  // (r + 2i j/2)(sr + si j), its imaginary part halved
        const __m512 sr = _mm512_set1_ps(k.sr[j]);
        nr = _mm512_fmsub_ps(r, sr, _mm512_mul_ps(i, _mm512_set1_ps(k.si_twice[j])));
        ni = _mm512_fmadd_ps(r, _mm512_set1_ps(k.si_half[j]), _mm512_mul_ps(i, sr));
      } else if (DECAYS) {
        const __m512 twice_re = _mm512_set1_ps(twice_f[j]), norm = _mm512_set1_ps(norm_f[j]);
        nr = _mm512_fmsub_ps(twice_re, r, _mm512_mul_ps(norm, r_before));
        ni = _mm512_fmsub_ps(twice_re, i, _mm512_mul_ps(norm, i_before));
      } else {
        const __m512 twice_re = _mm512_set1_ps(twice_f[j]);
        nr = _mm512_fmsub_ps(twice_re, r, r_before);
        ni = _mm512_fmsub_ps(twice_re, i, i_before);
      }
      r_before = r, i_before = i;
      r = nr, i = ni;
    }
    if constexpr (CARRY_OUT) {
      _mm512_store_ps(carry.re[j].data(), r), _mm512_store_ps(carry.im[j].data(), i);
      _mm512_store_ps(carry.re_before[j].data(), r_before), _mm512_store_ps(carry.im_before[j].data(), i_before);
    }
  }
}

// bank_sum sixteen frames to a vector: out[0..G x 16) for the chunk's G groups of sixteen
// frames (out holds VOICE_CHUNK floats, as do t and dts). The sines are the outer loop, so that
// each one's phasor stays in registers over the chunk and the G sums take the sines in the
// bank's order. Per sine and group: the argument's rounding (three operations), its correction
// (two at first order, three at second), and one turn. From the third group on, each phasor
// follows x(g + 1) = 2 Re(s) x(g) - |s|^2 x(g - 1), s its sixteen-frame step, the real and
// imaginary parts alike: two operations a group instead of a turn's four, one each for sines
// that do not decay (|s|^2 = 1). The imaginary parts are carried at half their size (exact, a
// power of two), which the recurrence keeps as it is linear; then the second-order correction
// takes one operation fewer: with h = -delta, im + delta (re - delta im / 2) =
// 2 (im / 2) - h (re + h (im / 2)).
// A whole chunk's phasors go on to the next chunk of the render (CARRY_OUT), which then takes
// them as they are (CARRIED) instead of making them from z: four operations a sine fewer, and
// none of the chunk's set-up. The float recurrence then runs across chunks; it is made anew from
// the double-precision z after the plan's `carried_chunks`, so that its rounding stays within
// its bound (plan_corrections).
template <size_t G, bool DECAYS, bool CARRIED, bool CARRY_OUT>
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE void bank_sum16_groups(const PhasorBank& b, const VoicePlan& plan,
                                                                 const float* t, const float* dts, float* out,
                                                                 PhasorCarry& carry) {
  const int sines = plan.sines;
  static_assert(MAX_PARTIAL_SINES % 16 == 0);
  const PhasorSteps st = b.steps();
  Sines16 k;
  typedef double d8 __attribute__((vector_size(64)));
  for (int j = 0; j < sines && !CARRIED; j += 8) {
    d8 zr, zi;
    std::memcpy(&zr, &b.z_re[j], sizeof zr);
    std::memcpy(&zi, &b.z_im[j], sizeof zi);
    const f8 zr_f = __builtin_convertvector(zr, f8), zi_f = __builtin_convertvector(zi, f8);
    lanes::store(k.zr + j, zr_f), lanes::store(k.zi + j, zi_f);
    lanes::store(k.zr_half + j, zr_f * 0.5f), lanes::store(k.zi_half + j, zi_f * 0.5f);
  }
  for (int j = 0; j < sines && !CARRIED; j += 16) {
    const __m512 sr = _mm512_loadu_ps(&st.step16_re[j]), si = _mm512_loadu_ps(&st.step16_im[j]);
    const __m512 minus_w = _mm512_sub_ps(_mm512_setzero_ps(), _mm512_loadu_ps(&st.w[j]));
    const __m512 twice_re = _mm512_add_ps(sr, sr);
    const __m512 norm = _mm512_add_ps(_mm512_mul_ps(sr, sr), _mm512_mul_ps(si, si));
    _mm512_store_ps(k.minus_w + j, minus_w);
    _mm512_store_ps(k.sr + j, sr);
    _mm512_store_ps(k.si_half + j, _mm512_mul_ps(si, _mm512_set1_ps(0.5f)));
    _mm512_store_ps(k.si_twice + j, _mm512_add_ps(si, si));
    _mm512_store_ps(k.twice_re + j, twice_re);
    _mm512_store_ps(k.norm + j, norm);
    if (CARRY_OUT) {
      _mm512_store_ps(carry.minus_w + j, minus_w);
      _mm512_store_ps(carry.twice_re + j, twice_re);
      _mm512_store_ps(carry.norm + j, norm);
    }
  }
  __m512 tg[G], dg[G], halves[G], corrections[G];
  for (size_t g = 0; g < G; ++g) {
    tg[g] = _mm512_loadu_ps(t + 16 * g), dg[g] = _mm512_loadu_ps(dts + 16 * g);
    halves[g] = _mm512_setzero_ps(), corrections[g] = _mm512_setzero_ps();
  }
  const int first = plan.first_order, second = first + plan.second_order;
  sum_sines16<Correction::First, G, DECAYS, CARRIED, CARRY_OUT>(st, k, carry, 0, first, tg, dg, halves, corrections);
  sum_sines16<Correction::Second, G, DECAYS, CARRIED, CARRY_OUT>(st, k, carry, first, second, tg, dg, halves,
                                                                  corrections);
  sum_sines16<Correction::Exact, G, DECAYS, CARRIED, CARRY_OUT>(st, k, carry, second, sines, tg, dg, halves,
                                                                 corrections);
  for (size_t g = 0; g < G; ++g)
    _mm512_storeu_ps(out + 16 * g, _mm512_add_ps(_mm512_add_ps(halves[g], halves[g]), corrections[g]));
}

template <bool DECAYS>
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE void bank_sum16_chunk(const PhasorBank& b, const VoicePlan& plan, size_t n,
                                                                const float* t, const float* dts, float* out,
                                                                PhasorCarry& carry) {
  switch ((n + 15) / 16) {
    case 1: carry.chunks = 0; return bank_sum16_groups<1, DECAYS, false, false>(b, plan, t, dts, out, carry);
    case 2: carry.chunks = 0; return bank_sum16_groups<2, DECAYS, false, false>(b, plan, t, dts, out, carry);
    case 3: carry.chunks = 0; return bank_sum16_groups<3, DECAYS, false, false>(b, plan, t, dts, out, carry);
    default:
      if (carry.chunks > 0 && carry.chunks <= plan.carried_chunks) {
        ++carry.chunks;
        return bank_sum16_groups<4, DECAYS, true, true>(b, plan, t, dts, out, carry);
      }
      carry.chunks = 1;
      return bank_sum16_groups<4, DECAYS, false, true>(b, plan, t, dts, out, carry);
  }
}

QUIVERTANE_AVX512 __attribute__((noinline)) void bank_sum16(const PhasorBank& b, const VoicePlan& plan, size_t n,
                                                             const float* t, const float* dts, float* out,
                                                             PhasorCarry& carry) {
  static_assert(VOICE_CHUNK == 64);
  if (plan.decays) return bank_sum16_chunk<true>(b, plan, n, t, dts, out, carry);
  return bank_sum16_chunk<false>(b, plan, n, t, dts, out, carry);
}

// The sines from..to of the eight-lane sum, all corrected the same way.
template <Correction C, size_t G>
QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE void sum_sines8(const PhasorBank& b, bool decays, int from, int to,
                                                        const f8* t, const f8* dts, f8 (&sum)[G]) {
  for (int j = from; j < to; ++j) {
    const Lanes l = start_lanes(b, j);
    f8 r = l.re, i = l.im, r_before = r, i_before = i;
    const PhasorSteps st = b.steps();
    const f8 half_w = splat(-0.5f * st.w[j]);
    const f8 twice_re = splat(2.0f * st.step8_re[j]);
    const f8 norm = splat(st.step8_re[j] * st.step8_re[j] + st.step8_im[j] * st.step8_im[j]);
#pragma GCC unroll 8
    for (size_t g = 0; g < G; ++g) {
      const f8 h = argument_error(half_w, t[g], dts[g]);  // -delta / 2, exactly
      if constexpr (C == Correction::First) {
        sum[g] += fma(-(h + h), r, i);
      } else if constexpr (C == Correction::Second) {
        sum[g] += fma(-(h + h), fma(h, i, r), i);
      } else {
        f8 sd, cd;
        small_sincos(-(h + h), sd, cd);
        sum[g] += fma(i, cd, fma(r, sd, i));
      }
      if (g + 1 == G) break;
      f8 nr, ni;
      if (g == 0) {
        nr = fma(r, l.step_re, -(i * l.step_im));
        ni = fma(r, l.step_im, i * l.step_re);
      } else if (decays) {
        nr = fma(twice_re, r, -(norm * r_before));
        ni = fma(twice_re, i, -(norm * i_before));
      } else {
        nr = fma(twice_re, r, -r_before);
        ni = fma(twice_re, i, -i_before);
      }
      r_before = r, i_before = i;
      r = nr, i = ni;
    }
  }
}

// The eight-frame form of bank_sum16_groups: the same corrections, the sines the outer loop,
// the phasors turned eight frames at a time (by the recurrence from the third group on) and
// the sums kept over the chunk.
template <size_t G>
QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE void bank_sum8_groups(const PhasorBank& b, const VoicePlan& plan, const f8* t,
                                                              const f8* dts, float* acc) {
  f8 sum[G];
  for (size_t g = 0; g < G; ++g) sum[g] = splat(0.0f);
  const int first = plan.first_order, second = first + plan.second_order;
  sum_sines8<Correction::First, G>(b, plan.decays, 0, first, t, dts, sum);
  sum_sines8<Correction::Second, G>(b, plan.decays, first, second, t, dts, sum);
  sum_sines8<Correction::Exact, G>(b, plan.decays, second, plan.sines, t, dts, sum);
  for (size_t g = 0; g < G; ++g) lanes::store(acc + g * lanes::WIDTH, sum[g]);
}

// acc = the sum of the bank's sines over the chunk's groups of frames (16 or 8 to a vector).
QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE void bank_sum(PhasorBank& b, const VoicePlan& plan, size_t n, const float* times,
                                                      const float* dts_v, const f8* t, const f8* dts, float* acc,
                                                      PhasorCarry& carry) {
  const size_t groups = groups_of(n);
  const int sines = plan.sines;
  if (wide_vector_math_active()) {
    bank_sum16(b, plan, n, times, dts_v, acc, carry);
    advance(b, sines, n);
    return;
  }
  switch (groups) {
    case 1: bank_sum8_groups<1>(b, plan, t, dts, acc); break;
    case 2: bank_sum8_groups<2>(b, plan, t, dts, acc); break;
    case 3: bank_sum8_groups<3>(b, plan, t, dts, acc); break;
    case 4: bank_sum8_groups<4>(b, plan, t, dts, acc); break;
    case 5: bank_sum8_groups<5>(b, plan, t, dts, acc); break;
    case 6: bank_sum8_groups<6>(b, plan, t, dts, acc); break;
    case 7: bank_sum8_groups<7>(b, plan, t, dts, acc); break;
    default: bank_sum8_groups<8>(b, plan, t, dts, acc); break;
  }
  advance(b, sines, n);
}

using DecayRun = lanes::DecayRun<GROUPS>;
// The chunk's values as plain floats, for the frame-by-frame parts.
struct Chunk {
  alignas(32) float v[VOICE_CHUNK];
  // A false positive of GCC 12 at -O3: in the loops up to the group count load_times answers
  // (at most GROUPS) it takes a store at group GROUPS for possible and warns of it.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
  QUIVERTANE_LANES_INLINE void set(size_t g, f8 x) { lanes::store(v + g * lanes::WIDTH, x); }
#pragma GCC diagnostic pop
  QUIVERTANE_LANES_INLINE f8 get(size_t g) const { return lanes::load(v + g * lanes::WIDTH); }
};

// The low-pass coefficients exp(-2 pi fc dt) of a moving cutoff fc = cutoff(g) over the chunk's
// groups, fc limited to 0.45 times the sample rate. One exponential serves the first frame of
// every group (the eight in one vector); every other frame is its group's first times exp(d),
// d the difference of the two exponents, by its Taylor polynomial to d^3: within eight frames
// the cutoffs move by a few hertz, so |d| < 0.003 and the polynomial is within 1e-11 of exp(d).
template <class Cutoff>
QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE void coefficients(Chunk& a, size_t groups, float dt, Cutoff cutoff) {
  Chunk x;
  const f8 limit = splat(0.45f / dt);
  for (size_t g = 0; g < groups; ++g) x.set(g, -TAU * lanes::min(cutoff(g), limit) * dt);
  alignas(32) float first[lanes::WIDTH];
  for (size_t g = 0; g < lanes::WIDTH; ++g) first[g] = g < groups ? x.v[g * lanes::WIDTH] : 0.0f;
  alignas(32) float anchor[lanes::WIDTH];
  lanes::store(anchor, lanes::exp(lanes::load(first)));
  for (size_t g = 0; g < groups; ++g) {
    const f8 d = x.get(g) - broadcast(first + g);
    const f8 e = fma(d, fma(d, fma(d, splat(1.0f / 6.0f), splat(0.5f)), splat(1.0f)), splat(1.0f));
    a.set(g, broadcast(anchor + g) * e);
  }
}

// The band-limited oscillators eight frames at a time, in the formulas' order; divisions are
// products with the reciprocal (within a unit in the last place: a division costs several
// products).
// The residual in two parts: with x = p / d and y = (p - 1) / d, 2x - x^2 - 1 = -a^2 below d
// and y^2 + 2y + 1 = b^2 above 1 - d, where a = max(0, 1 - x) and b = max(0, 1 + y) are 0
// outside their cases (1 - x and 1 + y as one fused step each). For d up to one half at most one
// of them is nonzero; above it (a note near the rate) both can be, and the formula takes the
// first case, so b is then cleared below d.
struct BlepParts {
  f8 a, b;  // blep(p, d) = b^2 - a^2
};
QUIVERTANE_LANES_INLINE BlepParts blep_parts(f8 p, float d) {
  const f8 r = splat(1.0f / d), one = splat(1.0f), zero = splat(0.0f);
  BlepParts x{lanes::max(fma(-p, r, one), zero), lanes::max(fma(p - 1.0f, r, one), zero)};
  if (d > 0.5f) x.b = lanes::select(p < d, zero, x.b);
  return x;
}
QUIVERTANE_LANES_INLINE f8 blep(f8 p, float d) {
  const BlepParts x = blep_parts(p, d);
  return fma(x.b, x.b, -(x.a * x.a));
}
QUIVERTANE_LANES_INLINE f8 saw(f8 p, float d) { return fma(p, splat(2.0f), splat(-1.0f)) - blep(p, d); }
// q - trunc(q) for q in [0, 2).
QUIVERTANE_LANES_INLINE f8 wrap(f8 q) { return lanes::select(q >= 1.0f, q - 1.0f, q); }
QUIVERTANE_LANES_INLINE f8 square(f8 p, float d) {
  const f8 q = wrap(p + 0.5f);
  return lanes::select(p < 0.5f, splat(1.0f), splat(-1.0f)) + blep(p, d) - blep(q, d);
}

// Whether any lane of the mask is set.
QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE bool any_lane(lanes::i8 m) { return _mm256_movemask_ps((__m256)m) != 0; }

// N <= 8 oscillators' phases over the chunk, stepped before they are read (p + r x inc less
// its integer part): the one truly sequential part, all oscillators in one vector frame by
// frame, then turned into one vector of eight frames per oscillator. Frames past the chunk's
// end repeat its last phases and leave the voice's alone.
template <int N>
struct Phases {
  static_assert(N <= lanes::WIDTH);
  f8 step, at;
  bool wraps_once = true;  // every step below 1, so p + step < 2 and its integer part is 0 or 1
  QUIVERTANE_LANES_INLINE Phases(const Voice& v, const float (&ratio)[N], float inc) {
    alignas(32) float s[lanes::WIDTH] = {}, a[lanes::WIDTH] = {};
    for (int j = 0; j < N; ++j) {
      s[j] = ratio[j] * inc, a[j] = v.phases[static_cast<size_t>(j)];
      wraps_once = wraps_once && s[j] < 1.0f;
    }
    step = lanes::load(s), at = lanes::load(a);
  }
  QUIVERTANE_LANES_INLINE f8 next(f8 p) const {
    const f8 q = p + step;
    return lanes::select(q >= 1.0f, q - 1.0f, q);
  }
  // The next m <= 8 frames: p[j] holds oscillator j's.
  QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE void group(size_t m, f8 (&p)[lanes::WIDTH]) {
    if (!wraps_once) {
      alignas(32) float x[lanes::WIDTH];
      for (size_t l = 0; l < lanes::WIDTH; ++l) {
        if (l < m) {
          lanes::store(x, at + step);
          for (float& e : x) e = e - std::trunc(e);
          at = lanes::load(x);
        }
        p[l] = at;
      }
    } else if (m == lanes::WIDTH) {
      // The same steps with the wrap behind a branch: it is seldom taken, so the chain from
      // one frame to the next is the addition alone.
      f8 q = at;
#pragma GCC unroll 8
      for (size_t l = 0; l < lanes::WIDTH; ++l) {
        q = q + step;
        const lanes::i8 over = q >= 1.0f;
        if (__builtin_expect(any_lane(over), 0)) q = lanes::select(over, q - 1.0f, q);
        p[l] = q;
      }
      at = q;
    } else {
      for (size_t l = 0; l < lanes::WIDTH; ++l) {
        if (l < m) at = next(at);
        p[l] = at;
      }
    }
    lanes::transpose(p);
  }
  QUIVERTANE_LANES_INLINE void save(Voice& v) const {
    alignas(32) float a[lanes::WIDTH];
    lanes::store(a, at);
    for (int j = 0; j < N; ++j) v.phases[static_cast<size_t>(j)] = a[j];
  }

  // The same eight steps with each oscillator's wrap where it is foreseen instead of behind a
  // branch: at high notes the oscillators wrap every few frames between them, and a mispredicted
  // branch costs more than the subtraction the chain takes instead (each frame's q - 1 or
  // q - 0, exact either way). `until` holds each oscillator's steps to its next wrap, from
  // (1 - p) / step; an oscillator that wraps a step early or late leaves its phase outside
  // [0, 1), and the group is then taken by the branch. Every step below 1/8: one wrap a group.
  f8 until = {};
  QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE void foresee() {
    until = (f8)_mm256_ceil_ps((__m256)((1.0f - at) / step));
  }
  QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE void group_foreseen(f8 (&p)[lanes::WIDTH]) {
    typedef uint32_t u8 __attribute__((vector_size(32)));
    f8 q = at;
    u8 outside = {};
#pragma GCC unroll 8
    for (size_t l = 0; l < lanes::WIDTH; ++l) {
      const f8 wrap = (f8)((lanes::i8)(until == static_cast<float>(l + 1)) & (lanes::i8)splat(1.0f));
      q = (q + step) - wrap;
      outside |= (u8)q >= 0x3f800000u;  // 1 or more, or negative
      p[l] = q;
    }
    if (__builtin_expect(!any_lane((lanes::i8)outside), 1)) {
      at = q;
      until = until - static_cast<float>(lanes::WIDTH);
      until = lanes::select(until <= 0.0f, (f8)_mm256_ceil_ps((__m256)((1.0f - at) / step)), until);
      lanes::transpose(p);
      return;
    }
    group(lanes::WIDTH, p);
    foresee();
  }
};

// The mean of saws at the given phases (the recipes divide each by the count, then sum).
// The saws' straight parts 2p - 1 are summed as 2 (sum of p) - count.
template <int COUNT>
QUIVERTANE_LANES_INLINE f8 saw_stack(const f8* p, float inc, float divisor) {
  // Less the sum of the residuals: the sum of a^2 - b^2, two fused steps each.
  f8 phases = p[0], residuals = splat(0.0f);
#pragma GCC unroll 8
  for (int j = 0; j < COUNT; ++j) {
    if (j > 0) phases += p[j];
    const BlepParts x = blep_parts(p[j], inc);
    residuals = fma(-x.b, x.b, fma(x.a, x.a, residuals));
  }
  return (fma(phases, splat(2.0f), splat(-static_cast<float>(COUNT))) + residuals) * (1.0f / divisor);
}

// Eight frames of one-pole steps s(l) = c(l) s(l - 1) + x(l) as s(l) = A(l) s(-1) + B(l): each
// frame's step composed with those before it by three doubling steps (lane l takes the
// composition ending k lanes before it, k = 1, 2, 4). The chain from one group to the next is
// then one multiply-add, not eight; the products round differently from the frame-by-frame
// steps by a few units in the last place, which the filter's own decay keeps from growing.
// The coefficients' part (A and the products each doubling step takes) is made once and serves
// every pole, which all step with the same coefficients.
struct ComposedSteps {
  f8 stage[3];  // the coefficients' products before each doubling step
  f8 total;     // A
};
QUIVERTANE_LANES_INLINE ComposedSteps compose_coefficients(f8 c) {
  const f8 one = splat(1.0f);
  ComposedSteps s;
  s.stage[0] = c;
  s.stage[1] = c = c * QUIVERTANE_SHUFFLE(c, one, 8, 0, 1, 2, 3, 4, 5, 6);
  s.stage[2] = c = c * QUIVERTANE_SHUFFLE(c, one, 8, 9, 0, 1, 2, 3, 4, 5);
  s.total = c * QUIVERTANE_SHUFFLE(c, one, 8, 9, 10, 11, 0, 1, 2, 3);
  return s;
}
// B for the inputs x.
QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE f8 compose_inputs(const ComposedSteps& s, f8 x) {
  const f8 zero = splat(0.0f);
  x = fma(s.stage[0], QUIVERTANE_SHUFFLE(x, zero, 8, 0, 1, 2, 3, 4, 5, 6), x);
  x = fma(s.stage[1], QUIVERTANE_SHUFFLE(x, zero, 8, 9, 0, 1, 2, 3, 4, 5), x);
  return fma(s.stage[2], QUIVERTANE_SHUFFLE(x, zero, 8, 9, 10, 11, 0, 1, 2, 3), x);
}
// The last lane in every lane.
QUIVERTANE_LANES_INLINE f8 last_lane(f8 x) { return QUIVERTANE_SHUFFLE(x, x, 7, 7, 7, 7, 7, 7, 7, 7); }

// The filtered oscillator instruments: `osc(p, g)` gives the mix of group g's eight frames
// from their phases p[j], through `poles` low-pass steps with coefficients a[i], then
// `post(g, y)` on the group's eight outputs. The phases are the one sequential chain left; the
// filter's steps are composed across each group's lanes (compose_coefficients).
template <int N, class Osc, class Post>
QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE void filtered(Voice& v, const float (&ratio)[N], float inc, size_t n, const Chunk& a,
                                      int poles, float* out, Osc osc, Post post) {
  Phases<N> ph(v, ratio, inc);
  f8 p[lanes::WIDTH];
  // The filter states in every lane.
  f8 s0 = splat(v.filter[0]), s1 = splat(v.filter[1]);
  for (size_t g = 0; g < groups_of(n); ++g) {
    const size_t first = g * lanes::WIDTH, m = std::min(lanes::WIDTH * size_t{1}, n - first);
    ph.group(m, p);
    // s + (x - s) b as (1 - b) s + b x, one fused step: the same filter, rounded differently.
    const f8 bv = 1.0f - a.get(g);
    f8 c = 1.0f - bv, x = bv * osc(p, g);
    if (m < lanes::WIDTH) {
      // A chunk's short last group: frame by frame.
      alignas(32) float cs[lanes::WIDTH], bs[lanes::WIDTH], xs[lanes::WIDTH], ys[lanes::WIDTH] = {};
      lanes::store(cs, c), lanes::store(bs, bv), lanes::store(xs, x);
      float r0 = s0[0], r1 = s1[0];
      for (size_t l = 0; l < m; ++l) {
        r0 = std::fma(cs[l], r0, xs[l]);
        ys[l] = r0;
        if (poles == 2) ys[l] = r1 = std::fma(cs[l], r1, bs[l] * r0);
      }
      const f8 y = post(g, lanes::load(ys));
      alignas(32) float o[lanes::WIDTH];
      lanes::store(o, y);
      for (size_t l = 0; l < m; ++l) out[first + l] = o[l];
      s0 = splat(r0), s1 = splat(r1);
      continue;
    }
    const ComposedSteps steps = compose_coefficients(c);
    const f8 y0 = fma(steps.total, s0, compose_inputs(steps, x));
    s0 = last_lane(y0);
    f8 y = y0;
    if (poles == 2) {
      y = fma(steps.total, s1, compose_inputs(steps, bv * y0));
      s1 = last_lane(y);
    }
    lanes::store(out + first, post(g, y));
  }
  v.filter[0] = s0[0], v.filter[1] = s1[0];
  ph.save(v);
}
constexpr auto PLAIN = [](size_t, f8 y) QUIVERTANE_INLINE_LAMBDA { return y; };

// --- The filtered oscillator instruments sixteen frames to a vector, where the processor has
// AVX-512: the same phases (still stepped frame by frame, eight oscillators to a vector), the
// same oscillators, and the filter's steps composed across sixteen lanes (four doubling steps). ---

using lanes::f16;
using lanes::i16;

QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE f16 fma(f16 a, f16 b, f16 c) { return _mm512_fmadd_ps(a, b, c); }
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE f16 splat16(float x) { return _mm512_set1_ps(x); }
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE f16 load16(const float* p) {
  f16 x;
  std::memcpy(&x, p, sizeof x);
  return x;
}
// Written with the compiler's vector operations rather than the intrinsics, whose masked forms
// GCC 12 reports as reading an undefined value.
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE f16 max16(f16 a, f16 b) { return a > b ? a : b; }
// Sixteen frames from two groups of eight.
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE f16 join16(f8 lo, f8 hi) {
  return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
// x moved K lanes up, `fill` in the lanes below K.
template <int K>
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE f16 shifted16(f16 x, f16 fill) {
  constexpr i16 from = {16 - K, 17 - K, 18 - K, 19 - K, 20 - K, 21 - K, 22 - K, 23 - K,
                        24 - K, 25 - K, 26 - K, 27 - K, 28 - K, 29 - K, 30 - K, 31 - K};
  return __builtin_shuffle(fill, x, from);
}

QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE void blep_parts16(f16 p, float d, f16& a, f16& b) {
  const f16 r = splat16(1.0f / d), one = splat16(1.0f), zero = splat16(0.0f);
  a = max16(fma(-p, r, one), zero);
  b = max16(fma(p - 1.0f, r, one), zero);
  if (d > 0.5f) b = p < d ? zero : b;
}
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE f16 saw16(f16 p, float d) {
  f16 a, b;
  blep_parts16(p, d, a, b);
  return fma(p, splat16(2.0f), splat16(-1.0f)) - fma(b, b, -(a * a));
}
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE f16 square16(f16 p, float d) {
  f16 q = p + 0.5f;
  q = q >= 1.0f ? q - 1.0f : q;
  f16 pa, pb, qa, qb;
  blep_parts16(p, d, pa, pb);
  blep_parts16(q, d, qa, qb);
  return ((p < 0.5f) ? splat16(1.0f) : splat16(-1.0f)) + fma(pb, pb, -(pa * pa)) - fma(qb, qb, -(qa * qa));
}
template <int COUNT>
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE f16 saw_stack16(const f16* p, float inc, float divisor) {
  f16 phases = p[0], residuals = splat16(0.0f);
#pragma GCC unroll 8
  for (int j = 0; j < COUNT; ++j) {
    if (j > 0) phases += p[j];
    f16 a, b;
    blep_parts16(p[j], inc, a, b);
    residuals = fma(-b, b, fma(a, a, residuals));
  }
  return (fma(phases, splat16(2.0f), splat16(-static_cast<float>(COUNT))) + residuals) * (1.0f / divisor);
}
// The phasor lanes sixteen frames at a time, and the recipes on them.
namespace w16 {
using V = f16;
constexpr size_t W = lanes::width_of<f16>;
namespace M = ::quivertane::lanes16;
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE V splat_v(float x) { return M::splat_as<V>(x); }
#define QUIVERTANE_RECIPE_TARGET QUIVERTANE_AVX512
#include "engine/phasor_lanes.inc"
#undef QUIVERTANE_RECIPE_TARGET
}  // namespace w16
QUIVERTANE_AVX512 __attribute__((noinline)) void electric_piano_chunk16(Voice& v, const float* times,
                                                                         const float* offsets, size_t n, float dt,
                                                                         float* out) {
  w16::electric_piano_chunk(v, times, offsets, n, dt, out);
}
QUIVERTANE_AVX512 __attribute__((noinline)) void flute_chunk16(Voice& v, const float* times, const float* offsets,
                                                                size_t n, float dt, float* out) {
  w16::flute_chunk(v, times, offsets, n, dt, out);
}

// What a filtered instrument's oscillators mix (see melodic_chunk_avx2's cases).
enum class Mix { SawStack, SawAndSquare, SquarePair, Saw, SineAndSaw };

// A control that moves with the note's time: base + amount x e(rate), or, where it rises,
// base + amount x (1 - e(rate)).
struct Sweep {
  float base, amount, rate;
  bool rises = false;
};
constexpr Sweep NO_GAIN{1.0f, 0.0f, 0.0f};

// A filtered instrument: its oscillators' cutoff (swept, or `fixed` Hz), poles, the divisor of a
// stack of saws, the gain after the filter and a factor, and whether the bank's 0.4 sin wt joins
// the mix (the Warm Pad).
struct FilteredShape {
  Sweep cutoff;
  float fixed = 0.0f;
  int poles = 1;
  float divisor = 1.0f;
  Sweep gain = NO_GAIN;
  float scale = 1.0f;
  bool adds_sine = false;
};

// The filter's coefficients exp(-2 pi fc dt) over a chunk's four groups of sixteen frames, fc the
// swept cutoff limited to 0.45 times the sample rate, as coefficients() makes them eight frames
// to a vector: one exponential for every group's first frame, the other frames by the Taylor
// polynomial to d^3 of the difference (within sixteen frames |d| < 0.006, the polynomial within
// 1e-10 of exp(d)).
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE void coefficients16(const f16 (&t)[4], float dt, Sweep cutoff, f16 (&a)[4]) {
  const lanes16::DecayRun<4, f16> e(cutoff.rate, t, 4, dt);
  const f16 limit = splat16(0.45f / dt);
  f16 x[4];
  for (size_t g = 0; g < 4; ++g) {
    const f16 fc = cutoff.rises ? cutoff.base + cutoff.amount * (1.0f - e[g]) : cutoff.base + cutoff.amount * e[g];
    x[g] = -TAU * lanes16::min(fc, limit) * dt;
  }
  const f16 firsts = __builtin_shufflevector(__builtin_shufflevector(x[0], x[1], 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
                                             __builtin_shufflevector(x[2], x[3], 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
                                             0, 1, 16, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const f16 anchors = lanes16::exp(firsts);
  for (size_t g = 0; g < 4; ++g) {
    const f16 first = __builtin_shuffle(firsts, i16{} + static_cast<int32_t>(g));
    const f16 anchor = __builtin_shuffle(anchors, i16{} + static_cast<int32_t>(g));
    const f16 d = x[g] - first;
    a[g] = anchor * fma(d, fma(d, fma(d, splat16(1.0f / 6.0f), splat16(0.5f)), splat16(1.0f)), splat16(1.0f));
  }
}

// filtered() sixteen frames at a time for a filtered instrument of the given shape, its controls
// made here too (for every group of the chunk: the padding's times are there too).
template <int N, Mix MIX>
QUIVERTANE_AVX512 __attribute__((noinline)) void filtered16(Voice& v, const float (&ratio)[N], const FilteredShape& shape,
                                                             const float* times, const float* offsets, size_t n,
                                                             float dt, float* out) {
  const float inc = v.frequency * dt;
  const int poles = shape.poles;
  const float divisor = shape.divisor, scale = shape.scale;
  const bool adds_sine = shape.adds_sine;
  const Sweep gain_sweep = shape.gain;
  f16 t[4];
  for (size_t g = 0; g < 4; ++g) t[g] = load16(times + 16 * g);
  f16 a[4], gain[4], add[4];
  if (shape.fixed > 0.0f) {
    const f16 c = splat16(plan_fixed_coefficient(v, shape.fixed, dt));
    for (f16& x : a) x = c;
  } else {
    coefficients16(t, dt, shape.cutoff, a);
  }
  if (gain_sweep.amount != 0.0f) {
    const lanes16::DecayRun<4, f16> e(gain_sweep.rate, t, 4, dt);
    for (size_t g = 0; g < 4; ++g) gain[g] = gain_sweep.base + gain_sweep.amount * e[g];
  }
  if (adds_sine) {
    w16::Lanes sine[4];
    w16::bank_pair(v.plan.bank, n, sine);
    advance(v.plan.bank, 1, n);
    for (size_t g = 0; g < 4; ++g)
      add[g] = w16::corrected_sine(sine[g], w16::argument_error(v.plan.omega[0], t[g], load16(offsets + 16 * g)));
  }
  Phases<N> ph(v, ratio, inc);
  f8 lo[lanes::WIDTH], hi[lanes::WIDTH];
  f16 p[N];
  const f16 one = splat16(1.0f), zero = splat16(0.0f);
  f16 s0 = splat16(v.filter[0]), s1 = splat16(v.filter[1]);
  // The oscillators' wraps foreseen where they come often (see Phases::group_foreseen).
  float wraps = 0.0f, widest = 0.0f;
  for (int j = 0; j < N; ++j) wraps += ratio[j] * inc, widest = std::max(widest, ratio[j] * inc);
  const bool foreseen = wraps >= 0.08f && widest < 0.125f && ph.wraps_once;
  if (foreseen) ph.foresee();
  for (size_t g = 0, first = 0; first < n; ++g, first += 16) {
    // A chunk cut short (the end of a block or of a voice) has a short last group: its frames
    // past the end repeat the last phases, and the filter's state is its last frame's.
    const size_t m = std::min<size_t>(16, n - first);
    if (m < 16) {
      ph.group(std::min<size_t>(m, lanes::WIDTH), lo);
      ph.group(m > lanes::WIDTH ? m - lanes::WIDTH : 0, hi);
    } else if (foreseen) {
      ph.group_foreseen(lo);
      ph.group_foreseen(hi);
    } else {
      ph.group(lanes::WIDTH, lo);
      ph.group(lanes::WIDTH, hi);
    }
    for (int j = 0; j < N; ++j) p[j] = join16(lo[j], hi[j]);
    f16 x;
    if constexpr (MIX == Mix::SawStack) x = saw_stack16<N>(p, inc, divisor);
    else if constexpr (MIX == Mix::SawAndSquare) x = 0.7f * saw16(p[0], inc) + 0.6f * square16(p[1], 0.5f * inc);
    else if constexpr (MIX == Mix::SquarePair) x = (square16(p[0], inc) + square16(p[1], 1.004f * inc)) * 0.5f;
    else if constexpr (MIX == Mix::Saw) x = saw16(p[0], inc);
    else x = 0.5f * lanes16::sin(TAU * p[0]) + 0.6f * saw16(p[0], inc);
    if (adds_sine) x = x + add[g];
    const f16 bv = 1.0f - a[g];
    f16 c = 1.0f - bv;
    x = bv * x;
    // The one-pole steps composed across the lanes, as compose_coefficients and compose_inputs.
    f16 stage[4];
    stage[0] = c;
    stage[1] = c = c * shifted16<1>(c, one);
    stage[2] = c = c * shifted16<2>(c, one);
    stage[3] = c = c * shifted16<4>(c, one);
    const f16 total = c * shifted16<8>(c, one);
    auto inputs = [&](f16 in) QUIVERTANE_INLINE_LAMBDA {
      in = fma(stage[0], shifted16<1>(in, zero), in);
      in = fma(stage[1], shifted16<2>(in, zero), in);
      in = fma(stage[2], shifted16<4>(in, zero), in);
      return fma(stage[3], shifted16<8>(in, zero), in);
    };
    const i16 last = i16{} + static_cast<int32_t>(m - 1);
    const f16 y0 = fma(total, s0, inputs(x));
    s0 = __builtin_shuffle(y0, last);
    f16 y = y0;
    if (poles == 2) {
      y = fma(total, s1, inputs(bv * y0));
      s1 = __builtin_shuffle(y, last);
    }
    if (gain_sweep.amount != 0.0f) y = y * gain[g];
    if (scale != 1.0f) y = y * scale;
    std::memcpy(out + first, &y, sizeof y);
  }
  v.filter[0] = s0[0], v.filter[1] = s1[0];
  ph.save(v);
}

// The 808 Bass's phase over n frames of the given steps (each frame's own: the pitch falls).
// With the phase in [0, 1) and every step in [0, 1), p + step < 2: its integer part is 0 or 1
// and the subtraction exact, the same values as by truncation; taken seldom, the wrap goes
// behind a branch, off the chain of additions.
void step_808_phase(Voice& v, const float* step, size_t n, float* phase) {
  float p = v.phases[0];
  bool quick = p >= 0.0f && p < 1.0f;
  for (size_t i = 0; i < n; ++i) quick = quick && step[i] >= 0.0f && step[i] < 1.0f;
  if (quick) {
    for (size_t i = 0; i < n; ++i) {
      p = p + step[i];
      if (__builtin_expect(p >= 1.0f, 0)) p = p - 1.0f;
      phase[i] = p;
    }
  } else {
    for (size_t i = 0; i < n; ++i) {
      p = p + step[i];
      p = p - std::trunc(p);
      phase[i] = p;
    }
  }
  v.phases[0] = p;
}

// The 808 Bass sixteen frames to a vector, as the eight-lane case computes it.
QUIVERTANE_AVX512 __attribute__((noinline)) void bass808_chunk16(Voice& v, const float* times, size_t n, float dt,
                                                                  float* out) {
  using lanes::f16;
  // Every group, the chunk's padding included (its times are there): a short chunk is rare.
  constexpr size_t W = lanes::width_of<f16>, G = VOICE_CHUNK / W, groups = G;
  f16 t[G];
  for (size_t g = 0; g < groups; ++g) t[g] = lanes16::load_as<f16>(times + g * W);
  const lanes16::DecayRun<G, f16> e40_0(40.0f, t, groups, dt), e3_0(3.0f, t, groups, dt), e0_6(0.6f, t, groups, dt);
  alignas(64) float step[VOICE_CHUNK], phase[VOICE_CHUNK];
  for (size_t g = 0; g < groups; ++g) lanes16::store_as(step + g * W, v.frequency * (1.0f + 0.5f * e40_0[g]) * dt);
  step_808_phase(v, step, n, phase);
  for (size_t g = 0; g < groups; ++g) {
    const f16 drive = 1.8f + 1.2f * e3_0[g];
    const f16 p = lanes16::load_as<f16>(phase + g * W);
    lanes16::store_as(out + g * W, lanes16::tanh(drive * lanes16::sin(TAU * p)) * e0_6[g]);
  }
}

// The filtered instruments: their oscillators' ratios and their shapes.
constexpr float SYNTH_LEAD_RATIOS[] = {0.997f, 1.003f};
constexpr float SYNTH_BASS_RATIOS[] = {1.0f, 0.5f};
constexpr float STRINGS_PAD_RATIOS[] = {0.995f, 1.0f, 1.005f};
constexpr float SQUARE_LEAD_RATIOS[] = {1.0f, 1.004f};
constexpr float SUPER_SAW_RATIOS[] = {0.985f, 0.993f, 1.0f, 1.007f, 1.015f};
constexpr float ACID_BASS_RATIOS[] = {1.0f};
constexpr float WARM_PAD_RATIOS[] = {0.997f, 1.0f, 1.003f};
constexpr float BRASS_SECTION_RATIOS[] = {1.0f, 1.002f};
constexpr float FINGERED_BASS_RATIOS[] = {1.0f};
constexpr float SYNTH_PLUCK_RATIOS[] = {0.996f, 1.004f};
constexpr FilteredShape SYNTH_LEAD_SHAPE{{900.0f, 4000.0f, 3.0f}, 0.0f, 1, 2.0f};
constexpr FilteredShape SYNTH_BASS_SHAPE{{250.0f, 1600.0f, 9.0f}, 0.0f, 1, 1.0f, {0.75f, 0.25f, 5.0f}};
constexpr FilteredShape STRINGS_PAD_SHAPE{{0.0f, 0.0f, 0.0f}, 2000.0f, 1, 3.0f};
constexpr FilteredShape SQUARE_LEAD_SHAPE{{1500.0f, 3500.0f, 4.0f}};
constexpr FilteredShape SUPER_SAW_SHAPE{{3000.0f, 5000.0f, 2.0f}, 0.0f, 1, 5.0f};
constexpr FilteredShape ACID_BASS_SHAPE{{200.0f, 2800.0f, 7.0f}, 0.0f, 2, 1.0f, NO_GAIN, 1.8f};
constexpr FilteredShape WARM_PAD_SHAPE{{600.0f, 900.0f, 0.8f, true}, 0.0f, 1, 3.0f, NO_GAIN, 1.0f, true};
constexpr FilteredShape BRASS_SECTION_SHAPE{{400.0f, 3000.0f, 8.0f, true}, 0.0f, 1, 2.0f};
constexpr FilteredShape FINGERED_BASS_SHAPE{{300.0f, 1800.0f, 8.0f}, 0.0f, 1, 1.0f, {0.35f, 0.65f, 2.5f}};
constexpr FilteredShape SYNTH_PLUCK_SHAPE{{500.0f, 7000.0f, 14.0f}, 0.0f, 2, 2.0f, {0.25f, 0.75f, 5.0f}};

// The oscillators' mix of a filtered instrument, eight frames (see filtered16 for sixteen).
template <int N, Mix MIX>
QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE f8 mix8(const f8* p, float inc, float divisor) {
  if constexpr (MIX == Mix::SawStack) return saw_stack<N>(p, inc, divisor);
  else if constexpr (MIX == Mix::SawAndSquare) return 0.7f * saw(p[0], inc) + 0.6f * square(p[1], 0.5f * inc);
  else if constexpr (MIX == Mix::SquarePair) return (square(p[0], inc) + square(p[1], 1.004f * inc)) * 0.5f;
  else if constexpr (MIX == Mix::Saw) return saw(p[0], inc);
  else return 0.5f * lanes::sin(TAU * p[0]) + 0.6f * saw(p[0], inc);
}

// A filtered instrument's chunk: sixteen frames to a vector where the processor has AVX-512,
// else eight, with the controls its shape gives.
template <int N, Mix MIX>
QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE void filtered_instrument(Voice& v, const float (&ratio)[N],
                                                                 const FilteredShape& shape, const float* times,
                                                                 const float* offsets, const f8* t, const f8* dts,
                                                                 size_t n, float dt, float* out) {
  if (wide_vector_math_active()) return filtered16<N, MIX>(v, ratio, shape, times, offsets, n, dt, out);
  const size_t groups = groups_of(n);
  Chunk a, gain, add;
  if (shape.fixed > 0.0f) {
    const float c = plan_fixed_coefficient(v, shape.fixed, dt);
    for (size_t g = 0; g < groups; ++g) a.set(g, splat(c));
  } else {
    const Sweep cut = shape.cutoff;
    const DecayRun e(cut.rate, t, groups, dt);
    coefficients(a, groups, dt, [&](size_t g) QUIVERTANE_INLINE_LAMBDA {
      return cut.rises ? cut.base + cut.amount * (1.0f - e[g]) : cut.base + cut.amount * e[g];
    });
  }
  if (shape.gain.amount != 0.0f) {
    const DecayRun e(shape.gain.rate, t, groups, dt);
    for (size_t g = 0; g < groups; ++g) gain.set(g, shape.gain.base + shape.gain.amount * e[g]);
  }
  if (shape.adds_sine) {
    Lanes sine[GROUPS];
    bank_pair(v.plan.bank, n, sine);
    advance(v.plan.bank, 1, n);
    for (size_t g = 0; g < groups; ++g) add.set(g, corrected_sine(sine[g], argument_error(v.plan.omega[0], t[g], dts[g])));
  }
  const float inc = v.frequency * dt;
  filtered(v, ratio, inc, n, a, shape.poles, out,
           [&](const f8* p, size_t g) QUIVERTANE_INLINE_LAMBDA {
             const f8 x = mix8<N, MIX>(p, inc, shape.divisor);
             return shape.adds_sine ? x + add.get(g) : x;
           },
           [&](size_t g, f8 y) QUIVERTANE_INLINE_LAMBDA {
             if (shape.gain.amount != 0.0f) y = y * gain.get(g);
             return shape.scale != 1.0f ? y * shape.scale : y;
           });
}

QUIVERTANE_AVX2 bool melodic_chunk_avx2(Voice& v, const float* times, const float* offsets, size_t n, float dt,
                                        float* out, PhasorCarry& carry) {
  PhasorBank& bank = v.plan.bank;
  const VoicePlan& plan = v.plan;
  Chunk acc;
  f8 t[GROUPS];
  const size_t groups = lanes::load_times(times, n, t);
  // Each frame's time as the formulas round it, less the exact time the phasors turn at.
  f8 dts[GROUPS];
  Chunk d;
  if (plan.sines > 0) {
    std::memcpy(d.v, offsets, sizeof d.v);
    for (size_t g = 0; g < groups; ++g) dts[g] = d.get(g);
  }
  Chunk y, a;
  auto finish = [&](auto value) QUIVERTANE_INLINE_LAMBDA {
    for (size_t g = 0; g < groups; ++g) lanes::store(out + g * lanes::WIDTH, value(g));
  };
  switch (v.instrument) {
    case GRAND_PIANO: case PLUCK: case NYLON_GUITAR: case HARP: case BELL: case MARIMBA: case MUSIC_BOX:  // additive, decaying
      bank_sum(bank, plan, n, times, d.v, t, dts, acc.v, carry);
      finish([&](size_t g) QUIVERTANE_INLINE_LAMBDA { return acc.get(g); });
      return true;
    case CLAVINET: case HARPSICHORD: case DRAWBAR_ORGAN: case CHOIR_AHH:  // additive with an output factor (1 for the drawbars)
      bank_sum(bank, plan, n, times, d.v, t, dts, acc.v, carry);
      finish([&](size_t g) QUIVERTANE_INLINE_LAMBDA {
        return v.instrument == CHOIR_AHH ? 0.35f * acc.get(g) * v.plan.output : acc.get(g) * v.plan.output;
      });
      return true;
    case VIBRAPHONE:
      bank_sum(bank, plan, n, times, d.v, t, dts, acc.v, carry);
      finish([&](size_t g) QUIVERTANE_INLINE_LAMBDA { return acc.get(g) * (0.8f + 0.2f * sine_at(5.0f, t[g])); });
      return true;
    case CHURCH_ORGAN:
      bank_sum(bank, plan, n, times, d.v, t, dts, acc.v, carry);
      finish([&](size_t g) QUIVERTANE_INLINE_LAMBDA { return acc.get(g) * (1.0f + 0.03f * sine_at(5.0f, t[g])); });
      return true;
    case SUB_BASS:
      bank_sum(bank, plan, n, times, d.v, t, dts, acc.v, carry);
      finish([&](size_t g) QUIVERTANE_INLINE_LAMBDA { return acc.get(g); });
      return true;
    case ELECTRIC_GUITAR: {  // the sum driven into tanh, then a fixed low-pass
      bank_sum(bank, plan, n, times, d.v, t, dts, acc.v, carry);
      for (size_t g = 0; g < groups; ++g) y.set(g, lanes::tanh(2.2f * acc.get(g)));
      const float c = plan_fixed_coefficient(v, 3500.0f, dt);
      // As the oscillators' filter: the state in a register, one fused step a frame.
      const float b = 1.0f - c, keep = 1.0f - b;
      float s0 = v.filter[0];
      for (size_t g = 0; g < groups; ++g) y.set(g, b * y.get(g));
      for (size_t i = 0; i < n; ++i) out[i] = s0 = std::fma(keep, s0, y.v[i]);
      v.filter[0] = s0;
      return true;
    }
    case ELECTRIC_PIANO:  // the Electric Piano, an FM tine
      if (wide_vector_math_active()) return electric_piano_chunk16(v, times, offsets, n, dt, out), true;
      return w8::electric_piano_chunk(v, times, offsets, n, dt, out), true;
    case FLUTE:  // the Flute
      if (wide_vector_math_active()) return flute_chunk16(v, times, offsets, n, dt, out), true;
      return w8::flute_chunk(v, times, offsets, n, dt, out), true;
    case SYNTH_LEAD: return filtered_instrument<2, Mix::SawStack>(v, SYNTH_LEAD_RATIOS, SYNTH_LEAD_SHAPE, times, offsets, t, dts, n, dt, out), true;
    case SYNTH_BASS: return filtered_instrument<2, Mix::SawAndSquare>(v, SYNTH_BASS_RATIOS, SYNTH_BASS_SHAPE, times, offsets, t, dts, n, dt, out), true;
    case STRINGS_PAD: return filtered_instrument<3, Mix::SawStack>(v, STRINGS_PAD_RATIOS, STRINGS_PAD_SHAPE, times, offsets, t, dts, n, dt, out), true;
    case SQUARE_LEAD: return filtered_instrument<2, Mix::SquarePair>(v, SQUARE_LEAD_RATIOS, SQUARE_LEAD_SHAPE, times, offsets, t, dts, n, dt, out), true;
    case SUPER_SAW: return filtered_instrument<5, Mix::SawStack>(v, SUPER_SAW_RATIOS, SUPER_SAW_SHAPE, times, offsets, t, dts, n, dt, out), true;
    case ACID_BASS: return filtered_instrument<1, Mix::Saw>(v, ACID_BASS_RATIOS, ACID_BASS_SHAPE, times, offsets, t, dts, n, dt, out), true;
    case WARM_PAD: return filtered_instrument<3, Mix::SawStack>(v, WARM_PAD_RATIOS, WARM_PAD_SHAPE, times, offsets, t, dts, n, dt, out), true;
    case BRASS_SECTION: return filtered_instrument<2, Mix::SawStack>(v, BRASS_SECTION_RATIOS, BRASS_SECTION_SHAPE, times, offsets, t, dts, n, dt, out), true;
    case FINGERED_BASS: return filtered_instrument<1, Mix::SineAndSaw>(v, FINGERED_BASS_RATIOS, FINGERED_BASS_SHAPE, times, offsets, t, dts, n, dt, out), true;
    case SYNTH_PLUCK: return filtered_instrument<2, Mix::SawStack>(v, SYNTH_PLUCK_RATIOS, SYNTH_PLUCK_SHAPE, times, offsets, t, dts, n, dt, out), true;
    case BASS_808: {  // 808 Bass: the pitch falls from 1.5 f; a driven sine
      if (wide_vector_math_active()) return bass808_chunk16(v, times, n, dt, out), true;
      const DecayRun e40_0(40.0f, t, groups, dt), e3_0(3.0f, t, groups, dt), e0_6(0.6f, t, groups, dt);
      Chunk phase;
      for (size_t g = 0; g < groups; ++g) a.set(g, v.frequency * (1.0f + 0.5f * e40_0[g]) * dt);
      step_808_phase(v, a.v, n, phase.v);
      finish([&](size_t g) QUIVERTANE_INLINE_LAMBDA {
        const f8 drive = 1.8f + 1.2f * e3_0[g];
        return lanes::tanh(drive * lanes::sin(TAU * phase.get(g))) * e0_6[g];
      });
      return true;
    }
    default: return false;
  }
}
#endif

}  // namespace

#if defined(__x86_64__) && !defined(__clang__)
#pragma GCC pop_options
#endif

namespace {

// The steps of the plan's sines at time step dt, into `out` (zero past the sines already).
void build_phasor_steps(const VoicePlan& plan, float dt, const PhasorStepsOut& out) {
  const double step = static_cast<double>(dt);
  for (int j = 0; j < plan.sines; ++j) {
    const int from = plan.bank_order[static_cast<size_t>(j)];
    out.w[j] = plan.omega[from];
    const double w = static_cast<double>(plan.omega[from]);
    const double k = plan.decays ? static_cast<double>(plan.rate[from]) : 0.0;
    // A sine that does not decay steps by exp(0) = 1: that library call is left out (the same
    // value), and the step's sine and cosine come from one call.
    const double d = k == 0.0 ? 1.0 : std::exp(-k * step);
    double s, c;
    ::sincos(w * step, &s, &c);
    out.step_re[j] = d * c;
    out.step_im[j] = d * s;
    power(out.step_re[j], out.step_im[j], VOICE_CHUNK, out.chunk_re[j], out.chunk_im[j]);
    double p_re = 1.0, p_im = 0.0;
    for (int l = 0; l < 16; ++l) {
      if (l == 8) out.step8_re[j] = static_cast<float>(p_re), out.step8_im[j] = static_cast<float>(p_im);
      out.lane_re[j][l] = static_cast<float>(p_re);
      out.lane_im[j][l] = static_cast<float>(p_im);
      turn(p_re, p_im, out.step_re[j], out.step_im[j]);
    }
    out.step16_re[j] = static_cast<float>(p_re);
    out.step16_im[j] = static_cast<float>(p_im);
  }
}

// The steps every voice of one instrument, pitch and time step shares: a fixed arena (the audio
// thread allocates nothing), each pitch's arrays only as long as its sines need, found through a
// fixed index whose entries are claimed once, built by the thread that claimed them and
// published; none is ever changed or given back, so a voice may keep its view for good. A pitch
// whose entry another thread is still building, or for which there is no room left, gets no
// shared steps: its voices build their own, as before the table existed.
constexpr size_t SHARED_STEPS_BYTES = size_t{4} << 20;
constexpr size_t SHARED_STEPS_SLOTS = 2048;
constexpr size_t SHARED_STEPS_PROBES = 8;
struct SharedSteps {
  std::atomic<uint64_t> claim{0};  // the key's hash, nonzero once claimed
  std::atomic<bool> ready{false};  // the fields below are written, for good
  InstrumentId instrument = 0;
  uint32_t frequency = 0, dt = 0;  // bits
  PhasorSteps steps;
  // The plan's corrections, which the steps' order follows.
  std::array<uint8_t, MAX_PARTIAL_SINES> bank_order{};
  int first_order = 0, second_order = 0, carried_chunks = 0;
};
SharedSteps shared_index[SHARED_STEPS_SLOTS];
alignas(64) unsigned char shared_arena[SHARED_STEPS_BYTES];
std::atomic<size_t> shared_arena_used{0};
// Every page of the index and the arena written once as the program starts, so that the thread
// that claims and builds an entry (the audio thread, mostly) never takes a page fault for it.
const bool shared_steps_touched = [] {
  for (SharedSteps& e : shared_index) e.claim.store(0, std::memory_order_relaxed);
  volatile unsigned char* bytes = shared_arena;
  for (size_t at = 0; at < SHARED_STEPS_BYTES; at += 4096) bytes[at] = 0;
  return true;
}();

// Room in the arena for `sines` sines' steps, or none.
bool take_arena(int sines, PhasorStepsOut& out) {
  const size_t length = (static_cast<size_t>(sines) + 15) / 16 * 16;
  const size_t bytes = length * (4 * sizeof(double) + 2 * sizeof(PhasorLanes) + 5 * sizeof(float));
  const size_t at = shared_arena_used.fetch_add(bytes, std::memory_order_relaxed);
  if (at + bytes > SHARED_STEPS_BYTES) return false;
  unsigned char* p = shared_arena + at;  // 64-byte aligned: every size is a multiple of 64
  auto take = [&](auto*& field) {
    field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(p);
    p += length * sizeof(*field);
  };
  take(out.step_re), take(out.step_im), take(out.chunk_re), take(out.chunk_im);
  take(out.lane_re), take(out.lane_im);
  take(out.w), take(out.step8_re), take(out.step8_im), take(out.step16_re), take(out.step16_im);
  return true;
}

// The shared steps of the plan's pitch, building them if it is the first to ask, with the
// plan's corrections chosen (or taken from the entry); none where the voice builds its own.
std::atomic<bool> sharing_steps{true};

PhasorSteps shared_phasor_steps(VoicePlan& plan, float dt) {
  if (plan.sines <= 0 || !sharing_steps.load(std::memory_order_relaxed)) return {};
  const uint32_t frequency = std::bit_cast<uint32_t>(plan.frequency), step = std::bit_cast<uint32_t>(dt);
  uint64_t h = (static_cast<uint64_t>(frequency) << 32 | step) ^ (static_cast<uint64_t>(plan.instrument) * 0x9E3779B97F4A7C15ull);
  h ^= h >> 29, h *= 0xBF58476D1CE4E5B9ull, h ^= h >> 32;
  h |= 1;
  for (size_t probe = 0; probe < SHARED_STEPS_PROBES; ++probe) {
    SharedSteps& e = shared_index[(h + probe) % SHARED_STEPS_SLOTS];
    uint64_t claimed = e.claim.load(std::memory_order_acquire);
    if (claimed == 0) {
      // No room left in the arena: the slots stay free, and every pitch builds its own.
      if (shared_arena_used.load(std::memory_order_relaxed) >= SHARED_STEPS_BYTES) return {};
      if (e.claim.compare_exchange_strong(claimed, h, std::memory_order_acq_rel)) {
        PhasorStepsOut out;
        if (!take_arena(plan.sines, out)) return {};  // claimed, never ready: its pitch builds its own
        plan_corrections(plan, dt);
        build_phasor_steps(plan, dt, out);
        e.bank_order = plan.bank_order, e.first_order = plan.first_order, e.second_order = plan.second_order;
        e.carried_chunks = plan.carried_chunks;
        e.instrument = plan.instrument, e.frequency = frequency, e.dt = step;
        e.steps = {out.w, out.step_re, out.step_im, out.chunk_re, out.chunk_im, out.lane_re, out.lane_im,
                   out.step8_re, out.step8_im, out.step16_re, out.step16_im};
        e.ready.store(true, std::memory_order_release);
        return e.steps;
      }
    }
    if (claimed != h) continue;
    // Being built by another thread, or another key of the same hash: the voice's own.
    if (!e.ready.load(std::memory_order_acquire)) return {};
    if (e.instrument != plan.instrument || e.frequency != frequency || e.dt != step) return {};
    plan.bank_order = e.bank_order, plan.first_order = e.first_order, plan.second_order = e.second_order;
    plan.carried_chunks = e.carried_chunks;
    return e.steps;
  }
  return {};
}

}  // namespace

void share_phasor_steps(bool share) { sharing_steps.store(share, std::memory_order_relaxed); }

void build_phasor_bank(Voice& v, float dt) {
  VoicePlan& plan = v.plan;
  PhasorBank& b = plan.bank;
  b.dt = dt;
  b.clock = v.clock_frames;
  b.shared = shared_phasor_steps(plan, dt);
  if (!b.shared.w) {
    plan_corrections(plan, dt);
    // The voice's own steps, which a new voice leaves unset: its sines', and zero after them up
    // to the next multiple of 16, as far as the vector loops read.
    const PhasorStepsOut own = b.own.view<PhasorStepsOut>();
    const size_t sines = static_cast<size_t>(std::max(plan.sines, 0));
    for (size_t j = sines; j < (sines + 15) / 16 * 16; ++j) {
      own.w[j] = 0.0f, own.step_re[j] = own.step_im[j] = own.chunk_re[j] = own.chunk_im[j] = 0.0;
      own.lane_re[j] = {}, own.lane_im[j] = {};
      own.step8_re[j] = own.step8_im[j] = own.step16_re[j] = own.step16_im[j] = 0.0f;
    }
    build_phasor_steps(plan, dt, own);
  }
  const double t0 = static_cast<double>(v.clock_frames) * static_cast<double>(dt);  // the voice's next frame
  // A voice builds its bank as it starts, in the callback: at t0 = 0 the exponential and the
  // cosine are 1 and the sine 0 exactly, so those library calls are left out (the same values).
  const bool at_start = v.clock_frames == 0;
  for (int j = 0; j < plan.sines; ++j) {
    const int from = plan.bank_order[static_cast<size_t>(j)];
    const double w = static_cast<double>(plan.omega[from]);
    const double k = plan.decays ? static_cast<double>(plan.rate[from]) : 0.0;
    const double a = static_cast<double>(plan.amp[from]);
    if (at_start) {
      b.z_re[j] = a * 1.0 * 1.0;
      b.z_im[j] = a * 1.0 * 0.0;
    } else {
      const double amp = a * std::exp(-k * t0);
      double s, c;
      ::sincos(w * t0, &s, &c);
      b.z_re[j] = amp * c;
      b.z_im[j] = amp * s;
    }
  }
}

bool melodic_chunk(Voice& v, const float* t, const float* offsets, size_t n, float dt, float* out,
                   PhasorCarry& carry) {
#if QUIVERTANE_VECTOR_RECIPES
  if (v.plan.bank.dt != dt || v.plan.bank.clock != v.clock_frames) {
    build_phasor_bank(v, dt);
    carry.chunks = 0;
  }
  const bool done = melodic_chunk_avx2(v, t, offsets, n, dt, out, carry);
  v.plan.bank.clock = v.clock_frames + n;
  return done;
#else
  (void)v, (void)t, (void)offsets, (void)n, (void)dt, (void)out, (void)carry;
  return false;
#endif
}

}  // namespace quivertane
