// The additive recipes a chunk of frames at a time on the vector paths: sums of sines from the
// voice's phasor bank (phasor_bank.cpp), sixteen frames to a vector where the processor has
// AVX-512, else eight, with each sine brought to the formulas' rounded argument; the Electric
// Piano's and the Flute's modulated sines from the same bank.
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/additive_recipes.h"
#include "engine/melodic_chunks.h"
#include "engine/vector_math.h"

#include "engine/avx2_begin.inc"
#include "engine/chunk_lanes.h"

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

// The phasor lanes sixteen frames at a time, and the recipes on them.
namespace w16 {
using V = f16;
constexpr size_t W = lanes::width_of<f16>;
namespace M = ::quivertane::lanes16;
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE V splat_v(float x) { return M::splat<V>(x); }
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

// The bank's first sine, as first_bank_sine gives it, sixteen frames to a vector, and eight.
QUIVERTANE_AVX512 __attribute__((noinline)) void first_bank_sine16(Voice& v, const float* times,
                                                                    const float* offsets, size_t n, float* out) {
  w16::first_bank_sine_chunk(v, times, offsets, n, out);
}
QUIVERTANE_AVX2 void first_bank_sine8(Voice& v, const float* times, const float* offsets, size_t n, float* out) {
  w8::first_bank_sine_chunk(v, times, offsets, n, out);
}

QUIVERTANE_AVX2 bool additive_chunk_avx2(Voice& v, const float* times, const float* offsets, size_t n, float dt,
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
  Chunk y;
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
        return v.instrument == CHOIR_AHH ? CHOIR_LEVEL * acc.get(g) * v.plan.output : acc.get(g) * v.plan.output;
      });
      return true;
    case VIBRAPHONE:
      bank_sum(bank, plan, n, times, d.v, t, dts, acc.v, carry);
      finish([&](size_t g) QUIVERTANE_INLINE_LAMBDA { return acc.get(g) * w8::tremolo(VIBRAPHONE_TREMOLO, t[g]); });
      return true;
    case CHURCH_ORGAN:
      bank_sum(bank, plan, n, times, d.v, t, dts, acc.v, carry);
      finish([&](size_t g) QUIVERTANE_INLINE_LAMBDA { return acc.get(g) * w8::tremolo(CHURCH_ORGAN_TREMOLO, t[g]); });
      return true;
    case SUB_BASS:
      bank_sum(bank, plan, n, times, d.v, t, dts, acc.v, carry);
      finish([&](size_t g) QUIVERTANE_INLINE_LAMBDA { return acc.get(g); });
      return true;
    case ELECTRIC_GUITAR: {  // the sum driven into tanh, then a fixed low-pass
      bank_sum(bank, plan, n, times, d.v, t, dts, acc.v, carry);
      for (size_t g = 0; g < groups; ++g) y.set(g, lanes::tanh(ELECTRIC_GUITAR_DRIVE * acc.get(g)));
      const float c = plan_fixed_coefficient(v, ELECTRIC_GUITAR_CUTOFF, dt);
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
    default: return false;
  }
}
#endif

}  // namespace

#include "engine/avx2_end.inc"

bool additive_chunk(Voice& v, const float* t, const float* offsets, size_t n, float dt, float* out,
                    PhasorCarry& carry) {
#if QUIVERTANE_VECTOR_RECIPES
  return additive_chunk_avx2(v, t, offsets, n, dt, out, carry);
#else
  (void)v, (void)t, (void)offsets, (void)n, (void)dt, (void)out, (void)carry;
  return false;
#endif
}

void first_bank_sine(Voice& v, const float* t, const float* offsets, size_t n, float* out) {
#if QUIVERTANE_VECTOR_RECIPES
  if (wide_vector_math_active()) return first_bank_sine16(v, t, offsets, n, out);
  first_bank_sine8(v, t, offsets, n, out);
#else
  (void)v, (void)t, (void)offsets, (void)n, (void)out;
#endif
}

}  // namespace quivertane
