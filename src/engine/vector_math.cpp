#include "engine/vector_math.h"

#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#define QUIVERTANE_HAVE_AVX2_PATH 1
#endif

namespace quivertane {
namespace {

float sine_sum_scalar(const float* omega, const float* amp, const float* rate, int n, float t) {
  float sum = 0.0f;
  for (int j = 0; j < n; ++j) {
    const float e = rate ? std::exp(-rate[j] * t) : 1.0f;
    sum += amp[j] * e * std::sin(omega[j] * t);
  }
  return sum;
}

#if QUIVERTANE_HAVE_AVX2_PATH

#define AVX2 __attribute__((target("avx2,fma")))

// sin of 8 floats. The arguments grow with time (a 16 kHz partial reaches 1.2e6 radians at
// 12 s), so the reduction by multiples of pi runs in double precision with pi in two parts,
// exact to about 1e-16 radians (the sign of the result is then always right); the reduced
// angle in [-pi/2, pi/2] takes a float polynomial.
AVX2 __m256 sin8(__m256 x) {
  const __m256d inv_pi = _mm256_set1_pd(0.31830988618379067154);
  const __m256d pi_hi = _mm256_set1_pd(3.141592653589793116);
  const __m256d pi_lo = _mm256_set1_pd(1.2246467991473532e-16);
  const __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(x));
  const __m256d hi = _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1));
  const __m256d klo = _mm256_round_pd(_mm256_mul_pd(lo, inv_pi), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  const __m256d khi = _mm256_round_pd(_mm256_mul_pd(hi, inv_pi), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  const __m256d rlo = _mm256_fnmadd_pd(klo, pi_lo, _mm256_fnmadd_pd(klo, pi_hi, lo));
  const __m256d rhi = _mm256_fnmadd_pd(khi, pi_lo, _mm256_fnmadd_pd(khi, pi_hi, hi));
  const __m256 r = _mm256_set_m128(_mm256_cvtpd_ps(rhi), _mm256_cvtpd_ps(rlo));
  // Odd multiples of pi flip the sign. k fits in 32 bits for any argument a voice reaches.
  const __m256i k = _mm256_set_m128i(_mm256_cvtpd_epi32(khi), _mm256_cvtpd_epi32(klo));
  const __m256 flip = _mm256_castsi256_ps(_mm256_slli_epi32(k, 31));
  // Taylor series to r^13: its truncation error (7e-10 at pi/2) is far below float rounding.
  const __m256 r2 = _mm256_mul_ps(r, r);
  __m256 p = _mm256_set1_ps(1.6059043836821613e-10f);   // 1/13!
  p = _mm256_fmadd_ps(p, r2, _mm256_set1_ps(-2.5052108385441720e-08f));  // -1/11!
  p = _mm256_fmadd_ps(p, r2, _mm256_set1_ps(2.7557319223985893e-06f));   // 1/9!
  p = _mm256_fmadd_ps(p, r2, _mm256_set1_ps(-1.9841269841269841e-04f));  // -1/7!
  p = _mm256_fmadd_ps(p, r2, _mm256_set1_ps(8.3333333333333333e-03f));   // 1/5!
  p = _mm256_fmadd_ps(p, r2, _mm256_set1_ps(-1.6666666666666667e-01f));  // -1/3!
  p = _mm256_mul_ps(_mm256_mul_ps(p, r2), r);
  return _mm256_xor_ps(_mm256_add_ps(r, p), flip);
}

// exp of 8 floats at or below 0 (decays): 2^n x exp(f) with |f| <= ln2 / 2. Arguments below
// -87 give exp(-87), about 1.6e-38: silence, and never a subnormal.
AVX2 __m256 exp8(__m256 x) {
  x = _mm256_max_ps(x, _mm256_set1_ps(-87.0f));
  const __m256 n = _mm256_round_ps(_mm256_mul_ps(x, _mm256_set1_ps(1.44269504088896341f)),
                                   _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  // ln 2 in two parts, the first with few enough bits that n x part is exact.
  __m256 f = _mm256_fnmadd_ps(n, _mm256_set1_ps(0.693359375f), x);
  f = _mm256_fnmadd_ps(n, _mm256_set1_ps(-2.12194440e-4f), f);
  __m256 p = _mm256_set1_ps(1.9841269841269841e-04f);  // 1/7!, then down to 1/0!
  p = _mm256_fmadd_ps(p, f, _mm256_set1_ps(1.3888888888888889e-03f));
  p = _mm256_fmadd_ps(p, f, _mm256_set1_ps(8.3333333333333333e-03f));
  p = _mm256_fmadd_ps(p, f, _mm256_set1_ps(4.1666666666666667e-02f));
  p = _mm256_fmadd_ps(p, f, _mm256_set1_ps(1.6666666666666667e-01f));
  p = _mm256_fmadd_ps(p, f, _mm256_set1_ps(0.5f));
  p = _mm256_fmadd_ps(p, f, _mm256_set1_ps(1.0f));
  p = _mm256_fmadd_ps(p, f, _mm256_set1_ps(1.0f));
  const __m256i e = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
  return _mm256_mul_ps(p, _mm256_castsi256_ps(e));
}

AVX2 float sine_sum_avx2(const float* omega, const float* amp, const float* rate, int n, float t) {
  const __m256 vt = _mm256_set1_ps(t);
  __m256 acc = _mm256_setzero_ps();
  for (int j = 0; j < n; j += 8) {
    const __m256 s = sin8(_mm256_mul_ps(_mm256_loadu_ps(omega + j), vt));
    __m256 a = _mm256_loadu_ps(amp + j);
    if (rate) {
      const __m256 arg = _mm256_xor_ps(_mm256_mul_ps(_mm256_loadu_ps(rate + j), vt), _mm256_set1_ps(-0.0f));
      a = _mm256_mul_ps(a, exp8(arg));
    }
    acc = _mm256_fmadd_ps(a, s, acc);
  }
  const __m128 h = _mm_add_ps(_mm256_castps256_ps128(acc), _mm256_extractf128_ps(acc, 1));
  const __m128 q = _mm_add_ps(h, _mm_movehl_ps(h, h));
  return _mm_cvtss_f32(_mm_add_ss(q, _mm_shuffle_ps(q, q, 1)));
}

AVX2 void sines8_avx2(const float* omega, float t, float* out) {
  _mm256_storeu_ps(out, sin8(_mm256_mul_ps(_mm256_loadu_ps(omega), _mm256_set1_ps(t))));
}

AVX2 int apply_release_avx2(const float* t, float since, float rate, float floor, float* x, int n) {
  const __m256 vs = _mm256_set1_ps(since), vr = _mm256_set1_ps(rate), vf = _mm256_set1_ps(floor);
  const __m256 neg = _mm256_set1_ps(-0.0f);
  alignas(32) float tail_t[8], tail_x[8];
  for (int j = 0; j < n; j += 8) {
    const int lanes = n - j < 8 ? n - j : 8;
    const float* tj = t + j;
    float* xj = x + j;
    if (lanes < 8) {  // the last partial group goes through a padded copy
      for (int i = 0; i < 8; ++i) tail_t[i] = i < lanes ? tj[i] : tj[lanes - 1];
      for (int i = 0; i < 8; ++i) tail_x[i] = i < lanes ? xj[i] : 0.0f;
      tj = tail_t;
      xj = tail_x;
    }
    const __m256 arg = _mm256_xor_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(tj), vs), vr), neg);
    const __m256 r = exp8(arg);
    const int below = _mm256_movemask_ps(_mm256_cmp_ps(r, vf, _CMP_LT_OQ)) & ((1 << lanes) - 1);
    const int keep = below ? __builtin_ctz(below) : lanes;
    const __m256 scaled = _mm256_mul_ps(_mm256_loadu_ps(xj), r);
    alignas(32) float out[8];
    _mm256_store_ps(out, scaled);
    for (int i = 0; i < keep; ++i) x[j + i] = out[i];
    if (below) return j + keep;
  }
  return n;
}

#endif

}  // namespace

float sine_sum(const float* omega, const float* amp, const float* rate, int n, float t) {
#if QUIVERTANE_HAVE_AVX2_PATH
  if (vector_math_active()) return sine_sum_avx2(omega, amp, rate, n, t);
#endif
  return sine_sum_scalar(omega, amp, rate, n, t);
}

void sines8(const float* omega, float t, float* out) {
#if QUIVERTANE_HAVE_AVX2_PATH
  if (vector_math_active()) return sines8_avx2(omega, t, out);
#endif
  for (int j = 0; j < 8; ++j) out[j] = std::sin(omega[j] * t);
}

int apply_release(const float* t, float since, float rate, float floor, float* x, int n) {
#if QUIVERTANE_HAVE_AVX2_PATH
  if (vector_math_active()) return apply_release_avx2(t, since, rate, floor, x, n);
#endif
  for (int j = 0; j < n; ++j) {
    const float r = std::exp(-(t[j] - since) * rate);
    if (r < floor) return j;
    x[j] = x[j] * r;
  }
  return n;
}

}  // namespace quivertane
