#include "effects/track_effects.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "effects/decibels.h"
#include "model/numeric.h"
#include "platform/denormals.h"
#include "platform/math_path.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define QUIVERTANE_FX_LANES 1
#define FX_AVX2 __attribute__((target("avx2")))
#else
#define QUIVERTANE_FX_LANES 0
#endif

namespace quivertane {

const std::array<float, 24> REVERB_TUNING = {
    1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617,  // left combs
    1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640,  // right combs (+23)
    556,  441,  341,  225,                           // left allpasses
    579,  464,  364,  248,                           // right allpasses (+23)
};

namespace {

// Frames the compressor converts at once (its scratch lives on the stack).
constexpr size_t COMPRESSOR_CHUNK = 256;
// Frames the reverb's lane path takes at once (its scratch lives on the stack).
constexpr size_t REVERB_CHUNK = 256;

// Line sizes follow the rate, but a project file can bring any rate: above this one the lines
// would ask for gigabytes on the audio thread, so sizing stops growing here.
constexpr float MAX_LINE_RATE = 768000.0f;

float sizing_rate(float sr) { return sr > MAX_LINE_RATE ? MAX_LINE_RATE : sr; }  // NaN passes to the casts

size_t line_length(float tuning, float sr) {
  const size_t n = saturating_cast<size_t>(tuning * (sizing_rate(sr) / 44100.0f));
  return n > 0 ? n : 1;
}

size_t delay_line_length(float sr) { return saturating_cast<size_t>(sizing_rate(sr)) + 2; }

// The floats of the settings in key order, with their ranges from the key table.
std::array<float*, 15> numbers(EffectSettings& s) {
  return {&s.eq.low,         &s.eq.mid,     &s.eq.mid_freq,   &s.eq.high,      &s.comp.threshold,
          &s.comp.ratio,     &s.comp.attack, &s.comp.release, &s.comp.makeup,  &s.reverb.mix,
          &s.reverb.size,    &s.reverb.damp, &s.delay.time,   &s.delay.feedback, &s.delay.mix};
}

// A copy without NaN or infinities (NaN and -inf give the key's minimum, +inf its maximum, as
// setting the key would): one such value would otherwise poison the filter and line states for
// good. Finite values pass untouched, so the chain's own floors still apply to them.
EffectSettings finite_settings(const EffectSettings& in) {
  EffectSettings s = in;
  size_t slot = 0;
  for (float* f : numbers(s)) {
    while (EFFECT_PARAMS[slot].is_switch) ++slot;
    *f = finite_or(*f, clamp_nan_low(*f, EFFECT_PARAMS[slot].min, EFFECT_PARAMS[slot].max));
    ++slot;
  }
  return s;
}

// Normalises raw biquad coefficients by a0 into the filter, keeping its state.
void set_coefficients(StereoBiquad& f, double b0, double b1, double b2, double a0, double a1, double a2) {
  const float c[5] = {static_cast<float>(b0 / a0), static_cast<float>(b1 / a0),
                      static_cast<float>(b2 / a0), static_cast<float>(a1 / a0),
                      static_cast<float>(a2 / a0)};
  // A rate of 0 or NaN (possible only from a damaged file) leaves the filter passing through
  // instead of filling its state with NaN.
  for (float v : c)
    if (!std::isfinite(v)) {
      f.b0 = 1.0f;
      f.b1 = f.b2 = f.a1 = f.a2 = 0.0f;
      return;
    }
  f.b0 = c[0];
  f.b1 = c[1];
  f.b2 = c[2];
  f.a1 = c[3];
  f.a2 = c[4];
}

enum class Shelf { low, high };

void design_shelf(StereoBiquad& f, Shelf kind, double f0, double gain_db, double rate) {
  const double a = std::pow(10.0, gain_db / 40.0);
  const double w0 = static_cast<double>(TWO_PI_F) * f0 / rate;
  const double c = std::cos(w0);
  const double alpha = std::sin(w0) / 2.0 * std::sqrt(2.0);  // shelf slope 1
  const double k = 2.0 * std::sqrt(a) * alpha;
  if (kind == Shelf::low) {
    set_coefficients(f, a * ((a + 1) - (a - 1) * c + k), 2 * a * ((a - 1) - (a + 1) * c),
                     a * ((a + 1) - (a - 1) * c - k), (a + 1) + (a - 1) * c + k,
                     -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - k);
  } else {
    set_coefficients(f, a * ((a + 1) + (a - 1) * c + k), -2 * a * ((a - 1) + (a + 1) * c),
                     a * ((a + 1) + (a - 1) * c - k), (a + 1) - (a - 1) * c + k,
                     2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - k);
  }
}

void design_peaking(StereoBiquad& f, double f0, double gain_db, double rate) {
  const double a = std::pow(10.0, gain_db / 40.0);
  const double w0 = static_cast<double>(TWO_PI_F) * f0 / rate;
  const double c = std::cos(w0);
  const double alpha = std::sin(w0) / 2.0;  // Q = 1
  set_coefficients(f, 1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
}

void refresh_coefficients(TrackEffects& fx, const EffectSettings& s) {
  const double rate = fx.rate;
  const double limit = 0.45 * rate;
  design_shelf(fx.low_shelf, Shelf::low, 120.0, s.eq.low, rate);
  design_peaking(fx.peaking, std::min(static_cast<double>(s.eq.mid_freq), limit), s.eq.mid, rate);
  design_shelf(fx.high_shelf, Shelf::high, std::min(limit, 6000.0), s.eq.high, rate);
  fx.attack_coef = std::exp(-1.0f / (fx.rate * std::max(s.comp.attack, 0.1f) * 0.001f));
  fx.release_coef = std::exp(-1.0f / (fx.rate * std::max(s.comp.release, 1.0f) * 0.001f));
  fx.cached_settings = s;
}

// Transposed direct form II over one channel's state.
inline float biquad_step(const StereoBiquad& f, float x, float& z1, float& z2) {
  const float y = f.b0 * x + z1;
  z1 = f.b1 * x - f.a1 * y + z2;
  z2 = f.b2 * x - f.a2 * y;
  return y;
}

// The three bands in one pass: the six filter recurrences overlap in the CPU instead of
// running one after the other.
void run_equalizer(TrackEffects& fx, float* left, float* right, size_t n) {
  StereoBiquad lo = fx.low_shelf, mid = fx.peaking, hi = fx.high_shelf;
  for (size_t i = 0; i < n; ++i) {
    float l = left[i], r = right[i];
    l = biquad_step(lo, l, lo.z1_left, lo.z2_left);
    r = biquad_step(lo, r, lo.z1_right, lo.z2_right);
    l = biquad_step(mid, l, mid.z1_left, mid.z2_left);
    r = biquad_step(mid, r, mid.z1_right, mid.z2_right);
    l = biquad_step(hi, l, hi.z1_left, hi.z2_left);
    r = biquad_step(hi, r, hi.z1_right, hi.z2_right);
    left[i] = l;
    right[i] = r;
  }
  fx.low_shelf = lo;
  fx.peaking = mid;
  fx.high_shelf = hi;
}

#if QUIVERTANE_FX_LANES
// The six equalizer filters side by side in one register: low shelf, peaking and high shelf,
// each left and right (lanes 6 and 7 stay zero). They are skewed in time: at step t the low
// shelf takes frame t, the peaking the low shelf's frame t - 1 (its output of the step before)
// and the high shelf frame t - 2, so each step runs all six recurrences at once.
struct EqLanes {
  __m256 b0, b1, b2, a1, a2, z1, z2, y;
};

FX_AVX2 inline __m256 six_lanes(float lo_l, float lo_r, float mid_l, float mid_r, float hi_l, float hi_r) {
  return _mm256_setr_ps(lo_l, lo_r, mid_l, mid_r, hi_l, hi_r, 0.0f, 0.0f);
}

FX_AVX2 inline __m256 biquad_coefficients(const TrackEffects& fx, float StereoBiquad::*c) {
  return six_lanes(fx.low_shelf.*c, fx.low_shelf.*c, fx.peaking.*c, fx.peaking.*c, fx.high_shelf.*c,
                   fx.high_shelf.*c);
}

// One step; the lanes set in `keep` (filters whose frame lies outside the block) stay as they were.
template <bool Masked>
FX_AVX2 inline void eq_step(EqLanes& q, float in_l, float in_r, __m256 keep) {
  const __m256 shifted = _mm256_permutevar8x32_ps(q.y, _mm256_setr_epi32(0, 1, 0, 1, 2, 3, 6, 7));
  const __m256 fresh = _mm256_castps128_ps256(_mm_unpacklo_ps(_mm_set_ss(in_l), _mm_set_ss(in_r)));
  const __m256 x = _mm256_blend_ps(shifted, fresh, 0x03);
  // The scalar step's formulas, term for term.
  const __m256 y = _mm256_add_ps(_mm256_mul_ps(q.b0, x), q.z1);
  const __m256 z1 = _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(q.b1, x), _mm256_mul_ps(q.a1, y)), q.z2);
  const __m256 z2 = _mm256_sub_ps(_mm256_mul_ps(q.b2, x), _mm256_mul_ps(q.a2, y));
  if constexpr (Masked) {
    q.y = _mm256_blendv_ps(y, q.y, keep);
    q.z1 = _mm256_blendv_ps(z1, q.z1, keep);
    q.z2 = _mm256_blendv_ps(z2, q.z2, keep);
  } else {
    q.y = y;
    q.z1 = z1;
    q.z2 = z2;
  }
}

FX_AVX2 void run_equalizer_lanes(TrackEffects& fx, float* left, float* right, size_t n) {
  EqLanes q;
  q.b0 = biquad_coefficients(fx, &StereoBiquad::b0);
  q.b1 = biquad_coefficients(fx, &StereoBiquad::b1);
  q.b2 = biquad_coefficients(fx, &StereoBiquad::b2);
  q.a1 = biquad_coefficients(fx, &StereoBiquad::a1);
  q.a2 = biquad_coefficients(fx, &StereoBiquad::a2);
  const StereoBiquad &lo = fx.low_shelf, &mid = fx.peaking, &hi = fx.high_shelf;
  q.z1 = six_lanes(lo.z1_left, lo.z1_right, mid.z1_left, mid.z1_right, hi.z1_left, hi.z1_right);
  q.z2 = six_lanes(lo.z2_left, lo.z2_right, mid.z2_left, mid.z2_right, hi.z2_left, hi.z2_right);
  q.y = _mm256_setzero_ps();
  for (size_t t = 0; t < n + 2; ++t) {
    const float in_l = t < n ? left[t] : 0.0f, in_r = t < n ? right[t] : 0.0f;
    if (t >= 2 && t < n) {
      eq_step<false>(q, in_l, in_r, __m256{});
    } else {
      // The first two and the last two steps: a filter works only on frames of the block.
      const auto idle = [&](size_t g) { return t < g || t - g >= n ? -1 : 0; };
      const __m256 keep = _mm256_castsi256_ps(
          _mm256_setr_epi32(idle(0), idle(0), idle(1), idle(1), idle(2), idle(2), -1, -1));
      eq_step<true>(q, in_l, in_r, keep);
    }
    if (t >= 2) {
      const __m128 out = _mm256_extractf128_ps(q.y, 1);
      left[t - 2] = _mm_cvtss_f32(out);
      right[t - 2] = _mm_cvtss_f32(_mm_shuffle_ps(out, out, 1));
    }
  }
  alignas(32) float z1[8], z2[8];
  _mm256_store_ps(z1, q.z1);
  _mm256_store_ps(z2, q.z2);
  StereoBiquad* filters[3] = {&fx.low_shelf, &fx.peaking, &fx.high_shelf};
  for (size_t g = 0; g < 3; ++g) {
    filters[g]->z1_left = z1[2 * g];
    filters[g]->z1_right = z1[2 * g + 1];
    filters[g]->z2_left = z2[2 * g];
    filters[g]->z2_right = z2[2 * g + 1];
  }
}
#endif

// The detector's logarithm and the gain's power work on the whole block in vector lanes; only
// the envelope, which depends on the frame before, runs frame by frame in between.
void run_compressor(TrackEffects& fx, const CompressorParams& p, float* left, float* right, size_t n) {
  const float k = 1.0f - 1.0f / std::max(p.ratio, 1.0f);
  float db[COMPRESSOR_CHUNK];
  for (size_t at = 0; at < n; at += COMPRESSOR_CHUNK) {
    const size_t m = std::min(COMPRESSOR_CHUNK, n - at);
    float* l = left + at;
    float* r = right + at;
    peak_db(l, r, db, m);
    // Both candidates' (1 - c) * target are taken ahead, over the whole chunk; the frame-by-frame
    // loop then only picks one and adds c * env, the same products and sum as the formula.
    const float attack = fx.attack_coef, release = fx.release_coef;
    const float attack_rest = 1.0f - attack, release_rest = 1.0f - release;
    float target[COMPRESSOR_CHUNK], toward_attack[COMPRESSOR_CHUNK], toward_release[COMPRESSOR_CHUNK];
    for (size_t i = 0; i < m; ++i) {
      target[i] = std::max(db[i] - p.threshold, 0.0f) * k;
      toward_attack[i] = attack_rest * target[i];
      toward_release[i] = release_rest * target[i];
    }
    float env = fx.comp_envelope;
    for (size_t i = 0; i < m; ++i) {
      const float by_release = toward_release[i] + release * env;
      const float by_attack = toward_attack[i] + attack * env;
      env = target[i] <= env ? by_release : by_attack;
      db[i] = p.makeup - env;  // now the gain in dB
    }
    fx.comp_envelope = env;
    db_to_gain(db, m);
    for (size_t i = 0; i < m; ++i) {
      l[i] *= db[i];
      r[i] *= db[i];
    }
  }
}

// One side's lines unpacked for a block: plain pointers, cursors and damping states in locals,
// so that writes into the lines cannot be taken to alias them.
struct ReverbSide {
  float* comb[REVERB_COMBS];
  size_t comb_len[REVERB_COMBS], comb_cur[REVERB_COMBS];
  float store[REVERB_COMBS];
  float* ap[REVERB_ALLPASSES];
  size_t ap_len[REVERB_ALLPASSES], ap_cur[REVERB_ALLPASSES];

  ReverbSide(std::array<CombFilter, REVERB_COMBS>& combs, std::array<AllpassFilter, REVERB_ALLPASSES>& allpasses) {
    for (size_t k = 0; k < REVERB_COMBS; ++k) {
      comb[k] = combs[k].line.data();
      comb_len[k] = combs[k].line.size();
      comb_cur[k] = combs[k].cursor;
      store[k] = combs[k].store;
    }
    for (size_t k = 0; k < REVERB_ALLPASSES; ++k) {
      ap[k] = allpasses[k].line.data();
      ap_len[k] = allpasses[k].line.size();
      ap_cur[k] = allpasses[k].cursor;
    }
  }

  void save(std::array<CombFilter, REVERB_COMBS>& combs, std::array<AllpassFilter, REVERB_ALLPASSES>& allpasses) const {
    for (size_t k = 0; k < REVERB_COMBS; ++k) {
      combs[k].cursor = comb_cur[k];
      combs[k].store = store[k];
    }
    for (size_t k = 0; k < REVERB_ALLPASSES; ++k) allpasses[k].cursor = ap_cur[k];
  }

  // One frame: the combs summed in order, then the allpasses in series; returns the wet sample.
  float step(float input, float feedback, float damp1, float damp2) {
    float x = 0.0f;
    for (size_t k = 0; k < REVERB_COMBS; ++k) {
      const float out = comb[k][comb_cur[k]];
      store[k] = store[k] * damp1 + out * damp2;
      comb[k][comb_cur[k]] = store[k] * feedback + input;
      if (++comb_cur[k] == comb_len[k]) comb_cur[k] = 0;
      x += out;
    }
    for (size_t k = 0; k < REVERB_ALLPASSES; ++k) {
      const float b = ap[k][ap_cur[k]];
      ap[k][ap_cur[k]] = b * 0.5f + x;
      if (++ap_cur[k] == ap_len[k]) ap_cur[k] = 0;
      x = b - x;
    }
    return x;
  }
};

// The lines come in whole sets: the first comb stands for the reverb, the left line for the delay.
bool has_reverb_lines(const TrackEffects& fx) { return !fx.comb_left[0].line.empty(); }
bool has_delay_lines(const TrackEffects& fx) { return !fx.delay_left.empty(); }

void add_reverb_lines(TrackEffects& fx) {
  for (size_t i = 0; i < REVERB_COMBS; ++i) {
    fx.comb_left[i].line.assign(line_length(REVERB_TUNING[i], fx.rate), 0.0f);
    fx.comb_right[i].line.assign(line_length(REVERB_TUNING[8 + i], fx.rate), 0.0f);
  }
  for (size_t i = 0; i < REVERB_ALLPASSES; ++i) {
    fx.allpass_left[i].line.assign(line_length(REVERB_TUNING[16 + i], fx.rate), 0.0f);
    fx.allpass_right[i].line.assign(line_length(REVERB_TUNING[20 + i], fx.rate), 0.0f);
  }
}

void add_delay_lines(TrackEffects& fx) {
  fx.delay_left.assign(delay_line_length(fx.rate), 0.0f);
  fx.delay_right.assign(delay_line_length(fx.rate), 0.0f);
}

void run_reverb(TrackEffects& fx, const ReverbParams& p, float* left, float* right, size_t n) {
  const float feedback = p.size * 0.28f + 0.7f;
  const float damp1 = p.damp * 0.4f;
  const float damp2 = 1.0f - damp1;
  ReverbSide side_l(fx.comb_left, fx.allpass_left), side_r(fx.comb_right, fx.allpass_right);
  for (size_t i = 0; i < n; ++i) {
    const float input = (left[i] + right[i]) * 0.015f;
    const float wl = side_l.step(input, feedback, damp1, damp2);
    const float wr = side_r.step(input, feedback, damp1, damp2);
    left[i] += wl * p.mix * 3.0f;  // left to right, as the wet amount is defined
    right[i] += wr * p.mix * 3.0f;
  }
  side_l.save(fx.comb_left, fx.allpass_left);
  side_r.save(fx.comb_right, fx.allpass_right);
}

#if QUIVERTANE_FX_LANES
// Rows of eight become columns of eight: r[k][f] moves to r[f][k].
FX_AVX2 inline void transpose8(__m256 r[8]) {
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
  const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
  const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
  const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
  const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
  const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
  const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
  r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
  r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
  r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
  r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
  r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
  r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
  r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
  r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

struct CombGains {
  __m256 feedback, damp1, damp2;
};

// Eight frames of one side's eight combs, from `at` in each comb's line (no line wraps inside):
// the comb outputs summed in comb order into x, and the damping recurrence with the combs as
// lanes, `store` carrying the eight damping states.
FX_AVX2 inline void comb_group(float* const line[REVERB_COMBS], size_t at, const float* input, const CombGains& g,
                               __m256& store, float* x) {
  __m256 r[8];
  __m256 sum = _mm256_setzero_ps();
  for (size_t k = 0; k < REVERB_COMBS; ++k) {
    r[k] = _mm256_loadu_ps(line[k] + at);
    sum = _mm256_add_ps(sum, r[k]);
  }
  _mm256_storeu_ps(x, sum);
  transpose8(r);
  for (size_t f = 0; f < 8; ++f) {
    store = _mm256_add_ps(_mm256_mul_ps(store, g.damp1), _mm256_mul_ps(r[f], g.damp2));
    r[f] = _mm256_add_ps(_mm256_mul_ps(store, g.feedback), _mm256_set1_ps(input[f]));
  }
  transpose8(r);
  for (size_t k = 0; k < REVERB_COMBS; ++k) _mm256_storeu_ps(line[k] + at, r[k]);
}

// One frame of one side's combs at `at`, as the scalar step takes it; returns their summed output.
inline float comb_frame(float* const line[REVERB_COMBS], size_t at, float input, float feedback, float damp1,
                        float damp2, float* store) {
  float x = 0.0f;
  for (size_t k = 0; k < REVERB_COMBS; ++k) {
    const float out = line[k][at];
    store[k] = store[k] * damp1 + out * damp2;
    line[k][at] = store[k] * feedback + input;
    x += out;
  }
  return x;
}

// Both sides' combs over m frames, in stretches in which no comb's cursor wraps; the two sides'
// recurrences interleave, so that each hides the other's latency.
FX_AVX2 void combs_lanes(ReverbSide& a, ReverbSide& b, const float* input, size_t m, float feedback, float damp1,
                         float damp2, float* xa, float* xb) {
  const CombGains g{_mm256_set1_ps(feedback), _mm256_set1_ps(damp1), _mm256_set1_ps(damp2)};
  size_t i = 0;
  while (i < m) {
    size_t s = m - i;
    float* la[REVERB_COMBS];
    float* lb[REVERB_COMBS];
    for (size_t k = 0; k < REVERB_COMBS; ++k) {
      s = std::min({s, a.comb_len[k] - a.comb_cur[k], b.comb_len[k] - b.comb_cur[k]});
      la[k] = a.comb[k] + a.comb_cur[k];
      lb[k] = b.comb[k] + b.comb_cur[k];
    }
    size_t j = 0;
    if (s >= 8) {
      __m256 store_a = _mm256_loadu_ps(a.store), store_b = _mm256_loadu_ps(b.store);
      for (; j + 8 <= s; j += 8) {
        comb_group(la, j, input + i + j, g, store_a, xa + i + j);
        comb_group(lb, j, input + i + j, g, store_b, xb + i + j);
      }
      _mm256_storeu_ps(a.store, store_a);
      _mm256_storeu_ps(b.store, store_b);
    }
    for (; j < s; ++j) {
      xa[i + j] = comb_frame(la, j, input[i + j], feedback, damp1, damp2, a.store);
      xb[i + j] = comb_frame(lb, j, input[i + j], feedback, damp1, damp2, b.store);
    }
    for (ReverbSide* side : {&a, &b})
      for (size_t k = 0; k < REVERB_COMBS; ++k)
        if ((side->comb_cur[k] += s) == side->comb_len[k]) side->comb_cur[k] = 0;
    i += s;
  }
}

// One side's allpasses in series over m frames of x. Within a stretch that does not wrap, each
// frame reads its line before writing it and no frame reads what another wrote, so the frames
// run side by side.
FX_AVX2 void allpasses_lanes(ReverbSide& side, float* x, size_t m) {
  for (size_t k = 0; k < REVERB_ALLPASSES; ++k) {
    const size_t len = side.ap_len[k];
    size_t cur = side.ap_cur[k];
    for (size_t i = 0; i < m;) {
      const size_t s = std::min(m - i, len - cur);
      float* line = side.ap[k] + cur;
      float* xi = x + i;
      size_t j = 0;
      for (; j + 8 <= s; j += 8) {
        const __m256 v = _mm256_loadu_ps(line + j), in = _mm256_loadu_ps(xi + j);
        _mm256_storeu_ps(line + j, _mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(0.5f)), in));
        _mm256_storeu_ps(xi + j, _mm256_sub_ps(v, in));
      }
      for (; j < s; ++j) {
        const float v = line[j];
        line[j] = v * 0.5f + xi[j];
        xi[j] = v - xi[j];
      }
      if ((cur += s) == len) cur = 0;
      i += s;
    }
    side.ap_cur[k] = cur;
  }
}

FX_AVX2 void run_reverb_lanes(TrackEffects& fx, const ReverbParams& p, float* left, float* right, size_t n) {
  const float feedback = p.size * 0.28f + 0.7f;
  const float damp1 = p.damp * 0.4f;
  const float damp2 = 1.0f - damp1;
  ReverbSide side_l(fx.comb_left, fx.allpass_left), side_r(fx.comb_right, fx.allpass_right);
  float input[REVERB_CHUNK], wet_l[REVERB_CHUNK], wet_r[REVERB_CHUNK];
  for (size_t at = 0; at < n; at += REVERB_CHUNK) {
    const size_t m = std::min(REVERB_CHUNK, n - at);
    float* l = left + at;
    float* r = right + at;
    for (size_t i = 0; i < m; ++i) input[i] = (l[i] + r[i]) * 0.015f;
    combs_lanes(side_l, side_r, input, m, feedback, damp1, damp2, wet_l, wet_r);
    allpasses_lanes(side_l, wet_l, m);
    allpasses_lanes(side_r, wet_r, m);
    for (size_t i = 0; i < m; ++i) {
      l[i] += wet_l[i] * p.mix * 3.0f;
      r[i] += wet_r[i] * p.mix * 3.0f;
    }
  }
  side_l.save(fx.comb_left, fx.allpass_left);
  side_r.save(fx.comb_right, fx.allpass_right);
}
#endif

void run_delay(TrackEffects& fx, const DelayParams& p, float* left, float* right, size_t n) {
  const size_t len = fx.delay_left.size();
  size_t d = saturating_cast<size_t>(p.time * 0.001f * fx.rate);
  d = d == 0 ? 1 : std::min(d, len - 1);
  const size_t offset = len - d;
  // Lines, cursor and knobs in locals: the writes into the lines cannot be taken to alias them.
  float* line_l = fx.delay_left.data();
  float* line_r = fx.delay_right.data();
  const float feedback = p.feedback, mix = p.mix;
  size_t w = fx.delay_write;
  for (size_t i = 0; i < n; ++i) {
    size_t r = w + offset;
    if (r >= len) r -= len;
    const float rl = line_l[r], rr = line_r[r];
    line_l[w] = feedback * rr + left[i];
    line_r[w] = feedback * rl + right[i];
    if (++w == len) w = 0;
    left[i] += rl * mix;
    right[i] += rr * mix;
  }
  fx.delay_write = w;
}

// Whether all n samples are finite: x - x is +0 for every finite x and NaN for NaN and the
// infinities, so the differences' bits OR-ed together stay 0 only when every sample is finite.
bool finite_samples_scalar(const float* x, size_t n) {
  uint32_t bits = 0;
  for (size_t i = 0; i < n; ++i) bits |= std::bit_cast<uint32_t>(x[i] - x[i]);
  return bits == 0;
}

#if QUIVERTANE_FX_LANES
FX_AVX2 bool finite_samples_lanes(const float* x, size_t n) {
  __m256 acc = _mm256_setzero_ps();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 v = _mm256_loadu_ps(x + i);
    acc = _mm256_or_ps(acc, _mm256_sub_ps(v, v));
  }
  const __m256i bits = _mm256_castps_si256(acc);
  return _mm256_testz_si256(bits, bits) && finite_samples_scalar(x + i, n - i);
}
#endif

bool finite_samples(const float* x, size_t n) {
#if QUIVERTANE_FX_LANES
  if (vector_math_active()) return finite_samples_lanes(x, n);
#endif
  return finite_samples_scalar(x, n);
}

bool finite_line(const std::vector<float>& line) { return finite_samples(line.data(), line.size()); }

bool finite_state(const StereoBiquad& f) {
  return std::isfinite(f.z1_left) && std::isfinite(f.z1_right) && std::isfinite(f.z2_left) &&
         std::isfinite(f.z2_right);
}

void silence(StereoBiquad& f) { f.z1_left = f.z1_right = f.z2_left = f.z2_right = 0.0f; }

bool finite_reverb(const TrackEffects& fx) {
  for (const auto* combs : {&fx.comb_left, &fx.comb_right})
    for (const CombFilter& c : *combs)
      if (!std::isfinite(c.store) || !finite_line(c.line)) return false;
  for (const auto* allpasses : {&fx.allpass_left, &fx.allpass_right})
    for (const AllpassFilter& a : *allpasses)
      if (!finite_line(a.line)) return false;
  return true;
}

void silence_reverb(TrackEffects& fx) {
  for (auto* combs : {&fx.comb_left, &fx.comb_right})
    for (CombFilter& c : *combs) {
      std::fill(c.line.begin(), c.line.end(), 0.0f);
      c.store = 0.0f;
    }
  for (auto* allpasses : {&fx.allpass_left, &fx.allpass_right})
    for (AllpassFilter& a : *allpasses) std::fill(a.line.begin(), a.line.end(), 0.0f);
}

// The chain's state stays finite for every input it takes (held within SAMPLE_LIMIT) and every
// setting in range. Should a state stop being finite all the same, that effect starts again from
// silence, instead of sounding at full scale for as long as the track exists, and no non-finite
// sample leaves the chain. The filters' and the compressor's state is looked at every block; the
// reverb's and the delay's lines (half a megabyte) only when a sample of the block is not finite,
// which any non-finite value in them becomes within one pass of the line.
void recover_non_finite(TrackEffects& fx, float* left, float* right, size_t n) {
  for (StereoBiquad* f : {&fx.low_shelf, &fx.peaking, &fx.high_shelf})
    if (!finite_state(*f)) silence(*f);
  if (!std::isfinite(fx.comp_envelope)) fx.comp_envelope = 0.0f;
  if (finite_samples(left, n) && finite_samples(right, n)) return;
  for (size_t i = 0; i < n; ++i) {
    if (!std::isfinite(left[i])) left[i] = 0.0f;
    if (!std::isfinite(right[i])) right[i] = 0.0f;
  }
  if (has_reverb_lines(fx) && !finite_reverb(fx)) silence_reverb(fx);
  if (has_delay_lines(fx) && !(finite_line(fx.delay_left) && finite_line(fx.delay_right))) {
    std::fill(fx.delay_left.begin(), fx.delay_left.end(), 0.0f);
    std::fill(fx.delay_right.begin(), fx.delay_right.end(), 0.0f);
  }
}

}  // namespace

TrackEffects make_track_effects(float sample_rate) {
  TrackEffects fx = make_track_effects_without_lines(sample_rate);
  add_reverb_lines(fx);
  add_delay_lines(fx);
  return fx;
}

TrackEffects make_track_effects_without_lines(float sample_rate) {
  TrackEffects fx;
  fx.rate = sample_rate;
  return fx;
}

bool effect_lines_missing(const TrackEffects& fx, const EffectSettings& s) {
  return (s.reverb.on && !has_reverb_lines(fx)) || (s.delay.on && !has_delay_lines(fx));
}

void add_effect_lines(TrackEffects& fx, const EffectSettings& s) {
  if (s.reverb.on && !has_reverb_lines(fx)) add_reverb_lines(fx);
  if (s.delay.on && !has_delay_lines(fx)) add_delay_lines(fx);
}

void adopt_effect_lines(TrackEffects& fx, TrackEffects& donor) {
  if (!has_reverb_lines(fx) && has_reverb_lines(donor)) {
    // Lines never written are silent, so the cursors and filter stores start from zero too.
    for (size_t i = 0; i < REVERB_COMBS; ++i) {
      fx.comb_left[i].line.swap(donor.comb_left[i].line);
      fx.comb_right[i].line.swap(donor.comb_right[i].line);
    }
    for (size_t i = 0; i < REVERB_ALLPASSES; ++i) {
      fx.allpass_left[i].line.swap(donor.allpass_left[i].line);
      fx.allpass_right[i].line.swap(donor.allpass_right[i].line);
    }
  }
  if (!has_delay_lines(fx) && has_delay_lines(donor)) {
    fx.delay_left.swap(donor.delay_left);
    fx.delay_right.swap(donor.delay_right);
  }
}

bool any_effect_on(const EffectSettings& s) { return s.eq.on || s.comp.on || s.reverb.on || s.delay.on; }

void run_track_effects(TrackEffects& fx, const EffectSettings& settings, float* left, float* right,
                       size_t n) {
  // Reverb tails and filter states decay into subnormal floats, far slower to compute; the
  // mixdown runs this chain outside the audio callbacks, so it sets the flush itself.
  const ScopedFlushDenormals flush;
  // A NaN or infinite sample, from wherever it came, would stay in the lines and filter states
  // for good, and a huge finite one would overflow them into infinities: only samples within
  // the sample limit reach them, the others as silence.
  for (size_t i = 0; i < n; ++i) {
    left[i] = sound_sample(left[i]);
    right[i] = sound_sample(right[i]);
  }
  const EffectSettings s = finite_settings(settings);
  // Defaulted == compares every switch and number; a changed one recomputes everything.
  if (!fx.cached_settings || *fx.cached_settings != s) refresh_coefficients(fx, s);
  // Each effect depends only on its input and its own state, so running them one after the
  // other over the block gives exactly the per-frame chain, with tighter loops.
  // The lane paths do the scalar formulas' operations in the same order on each value, so both
  // give the same bits; the lanes only run more of them at once.
  const bool lanes = vector_math_active();
#if QUIVERTANE_FX_LANES
  if (s.eq.on) (lanes ? run_equalizer_lanes : run_equalizer)(fx, left, right, n);
#else
  if (s.eq.on) run_equalizer(fx, left, right, n);
#endif
  if (s.comp.on) run_compressor(fx, s.comp, left, right, n);
#if QUIVERTANE_FX_LANES
  if (s.reverb.on && has_reverb_lines(fx)) (lanes ? run_reverb_lanes : run_reverb)(fx, s.reverb, left, right, n);
#else
  if (s.reverb.on && has_reverb_lines(fx)) run_reverb(fx, s.reverb, left, right, n);
#endif
  if (s.delay.on && has_delay_lines(fx)) run_delay(fx, s.delay, left, right, n);
  recover_non_finite(fx, left, right, n);
}

}  // namespace quivertane
