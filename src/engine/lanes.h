#pragma once
// Eight frames at a time: a vector of 8 floats and the few functions the voice recipes need on
// it. Everything here is always inlined, so one body compiled inside a function marked
// `QUIVERTANE_AVX2` becomes AVX2 code and the same body elsewhere becomes the baseline
// instructions (two SSE halves); both give the same results lane by lane. The math functions
// take any width of float vector (f16, sixteen frames, inside `QUIVERTANE_AVX512` functions).
#include <cstddef>
#include <cstdint>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace quivertane::lanes {
// Internal to each file that includes it: a file may compile these helpers for its own target
// (see instrument_chunks.cpp), and the copies must not be merged with another file's.
namespace {

#define QUIVERTANE_LANES_INLINE inline __attribute__((always_inline))
// Every lambda that takes or returns vectors: one left out of line would be compiled for the
// baseline and pass its vectors differently from the AVX2 code that calls it.
#define QUIVERTANE_INLINE_LAMBDA __attribute__((always_inline))
// Whether code written directly in vectors may live inside the AVX2 functions: clang refuses
// vector arguments between functions of different targets even when they are inlined, so a
// clang build (the fuzz targets) keeps to the scalar formulas there.
#if defined(__x86_64__) && !defined(__clang__)
#define QUIVERTANE_VECTOR_RECIPES 1
#else
#define QUIVERTANE_VECTOR_RECIPES 0
#endif
#if defined(__x86_64__)
#define QUIVERTANE_AVX2 __attribute__((target("avx2,fma")))
#define QUIVERTANE_AVX512 __attribute__((target("avx512f,avx2,fma")))
#else
#define QUIVERTANE_AVX2
#define QUIVERTANE_AVX512
#endif

inline constexpr int WIDTH = 8;
typedef float f8 __attribute__((vector_size(32)));
typedef int32_t i8 __attribute__((vector_size(32)));
typedef float f16 __attribute__((vector_size(64)));
typedef int32_t i16 __attribute__((vector_size(64)));
// The lanes' mask (and integer) vector of a float vector.
template <class V>
using mask_of = decltype(V{} < V{});
// Lanes of a float vector.
template <class V>
inline constexpr size_t width_of = sizeof(V) / sizeof(float);

// A broadcast (0 + x would cost an addition: it is not x for x = -0).
QUIVERTANE_LANES_INLINE f8 splat(float x) { return f8{x, x, x, x, x, x, x, x}; }
// A broadcast of any width (x - 0 is x for every x, -0 included, so it is folded away).
template <class V>
QUIVERTANE_LANES_INLINE V splat_as(float x) {
  return x - V{};
}
QUIVERTANE_LANES_INLINE f8 load(const float* p) {
  f8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
QUIVERTANE_LANES_INLINE void store(float* p, f8 v) { std::memcpy(p, &v, sizeof v); }
// The vectors that hold n frames.
constexpr size_t groups_of(size_t n) { return (n + WIDTH - 1) / WIDTH; }
// A chunk's n frame times, eight to a vector; answers how many vectors they fill.
template <size_t G>
QUIVERTANE_LANES_INLINE size_t load_times(const float* times, size_t n, f8 (&t)[G]) {
  const size_t groups = groups_of(n);
  for (size_t g = 0; g < groups; ++g) t[g] = load(times + g * WIDTH);
  return groups;
}
template <class V>
QUIVERTANE_LANES_INLINE V select(mask_of<V> mask, V a, V b) {
  return mask ? a : b;
}
template <class V>
QUIVERTANE_LANES_INLINE V min(V a, V b) {
  return a < b ? a : b;  // NaN in a gives b
}
template <class V>
QUIVERTANE_LANES_INLINE V max(V a, V b) {
  return a > b ? a : b;
}
template <class V>
QUIVERTANE_LANES_INLINE V abs(V x) {
  return (V)((mask_of<V>)x & 0x7fffffff);
}
template <class V>
QUIVERTANE_LANES_INLINE V copy_sign(V magnitude, V sign) {
  return (V)(((mask_of<V>)magnitude & 0x7fffffff) | ((mask_of<V>)sign & (int32_t)0x80000000));
}
// Round to nearest (|x| < 2^22), with the 1.5 x 2^23 trick.
template <class V>
QUIVERTANE_LANES_INLINE V round_near(V x) {
  const V magic = splat_as<V>(12582912.0f);
  return (x + magic) - magic;
}

// Lanes of a and b (b's numbered from 8) picked by constant indices.
#if defined(__clang__)
#define QUIVERTANE_SHUFFLE(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define QUIVERTANE_SHUFFLE(a, b, ...) __builtin_shuffle(a, b, ::quivertane::lanes::i8{__VA_ARGS__})
#endif

// The columns of the 8 x 8 matrix whose rows are r (unpack, pair and half shuffles).
QUIVERTANE_LANES_INLINE void transpose(f8 (&r)[8]) {
  // Unrolled, so that the rows a caller never reads are never made.
  f8 t[8], u[8];
#pragma GCC unroll 4
  for (int k = 0; k < 8; k += 2) {
    t[k] = QUIVERTANE_SHUFFLE(r[k], r[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[k + 1] = QUIVERTANE_SHUFFLE(r[k], r[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
#pragma GCC unroll 2
  for (int k = 0; k < 8; k += 4) {
    u[k] = QUIVERTANE_SHUFFLE(t[k], t[k + 2], 0, 1, 8, 9, 4, 5, 12, 13);          // columns 0 and 4
    u[k + 1] = QUIVERTANE_SHUFFLE(t[k], t[k + 2], 2, 3, 10, 11, 6, 7, 14, 15);    // 1 and 5
    u[k + 2] = QUIVERTANE_SHUFFLE(t[k + 1], t[k + 3], 0, 1, 8, 9, 4, 5, 12, 13);  // 2 and 6
    u[k + 3] = QUIVERTANE_SHUFFLE(t[k + 1], t[k + 3], 2, 3, 10, 11, 6, 7, 14, 15);  // 3 and 7
  }
#pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) {
    r[c] = QUIVERTANE_SHUFFLE(u[c], u[c + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    r[c + 4] = QUIVERTANE_SHUFFLE(u[c], u[c + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

// exp(x), about 1 ulp; arguments below -87 give exp(-87) (silence, never a subnormal) and
// arguments above 88 give exp(88).
template <class V>
QUIVERTANE_LANES_INLINE V exp(V x) {
  x = max(x, splat_as<V>(-87.0f));
  x = min(x, splat_as<V>(88.0f));
  const V n = round_near(x * 1.44269504088896341f);
  // ln 2 in two parts, the first with few enough bits that n x part is exact.
  V f = x - n * 0.693359375f;
  f = f - n * -2.12194440e-4f;
  V p = splat_as<V>(1.9841269841269841e-04f);  // 1/7!, then down to 1/0!
  p = p * f + 1.3888888888888889e-03f;
  p = p * f + 8.3333333333333333e-03f;
  p = p * f + 4.1666666666666667e-02f;
  p = p * f + 1.6666666666666667e-01f;
  p = p * f + 0.5f;
  p = p * f + 1.0f;
  p = p * f + 1.0f;
  const mask_of<V> e = (__builtin_convertvector(n, mask_of<V>) + 127) << 23;
  return p * (V)e;
}

// Whether every lane of the mask is set.
QUIVERTANE_LANES_INLINE bool all_set(i8 m) {
  m = m & QUIVERTANE_SHUFFLE(m, m, 4, 5, 6, 7, 0, 1, 2, 3);
  m = m & QUIVERTANE_SHUFFLE(m, m, 2, 3, 0, 1, 6, 7, 4, 5);
  m = m & QUIVERTANE_SHUFFLE(m, m, 1, 0, 3, 2, 5, 4, 7, 6);
  return m[0] != 0;
}
// The same for a wider mask, by its two halves.
QUIVERTANE_LANES_INLINE i8 lower_half(i16 m) { return __builtin_shufflevector(m, m, 0, 1, 2, 3, 4, 5, 6, 7); }
QUIVERTANE_LANES_INLINE i8 upper_half(i16 m) { return __builtin_shufflevector(m, m, 8, 9, 10, 11, 12, 13, 14, 15); }
QUIVERTANE_LANES_INLINE bool all_set(i16 m) { return all_set(lower_half(m) & upper_half(m)); }

// Whether any lane of the mask is set.
QUIVERTANE_LANES_INLINE bool any_set(i8 m) {
  m = m | QUIVERTANE_SHUFFLE(m, m, 4, 5, 6, 7, 0, 1, 2, 3);
  m = m | QUIVERTANE_SHUFFLE(m, m, 2, 3, 0, 1, 6, 7, 4, 5);
  m = m | QUIVERTANE_SHUFFLE(m, m, 1, 0, 3, 2, 5, 4, 7, 6);
  return m[0] != 0;
}
QUIVERTANE_LANES_INLINE bool any_set(i16 m) { return any_set(lower_half(m) | upper_half(m)); }

// tanh(x) within about 2e-7 of the exact value: odd, 1 - 2 / (exp(2|x|) + 1) from |x| = 0.5,
// a Taylor polynomial below that (where the subtraction would cancel). Where every lane is
// below 0.5 (a decayed drum, a quiet string) the exponential and the division are skipped,
// where none is the polynomial.
template <class V>
QUIVERTANE_LANES_INLINE V tanh(V x) {
  const V a = abs(x);
  const mask_of<V> small_lanes = a < 0.5f;
  if (!any_set(small_lanes)) {
    const V e = exp(min(a, splat_as<V>(9.0f)) * 2.0f);
    return copy_sign(1.0f - 2.0f / (e + 1.0f), x);
  }
  const V a2 = a * a;
  // tanh a = a - a^3/3 + 2a^5/15 - 17a^7/315 + 62a^9/2835 - 1382a^11/155925 + ..., a <= 0.5
  V p = splat_as<V>(-1382.0f / 155925.0f);
  p = p * a2 + 62.0f / 2835.0f;
  p = p * a2 - 17.0f / 315.0f;
  p = p * a2 + 2.0f / 15.0f;
  p = p * a2 - 1.0f / 3.0f;
  const V small = a + a * a2 * p;
  if (all_set(small_lanes)) return copy_sign(small, x);
  const V e = exp(min(a, splat_as<V>(9.0f)) * 2.0f);
  const V big = 1.0f - 2.0f / (e + 1.0f);
  return copy_sign(select(small_lanes, small, big), x);
}

// sin and cos of |x| <= pi / 4 (Taylor polynomials, below float rounding there).
template <class V>
QUIVERTANE_LANES_INLINE V sin_kernel(V r) {
  const V r2 = r * r;
  V p = splat_as<V>(2.7557319223985893e-06f);
  p = p * r2 - 1.9841269841269841e-04f;
  p = p * r2 + 8.3333333333333333e-03f;
  p = p * r2 - 1.6666666666666667e-01f;
  return r + r * r2 * p;
}
template <class V>
QUIVERTANE_LANES_INLINE V cos_kernel(V r) {
  const V r2 = r * r;
  V p = splat_as<V>(2.4801587301587302e-05f);
  p = p * r2 - 1.3888888888888889e-03f;
  p = p * r2 + 4.1666666666666667e-02f;
  p = p * r2 - 0.5f;
  return 1.0f + r2 * p;
}

// sin(x) for |x| up to about 1e4 radians (a drum phase, a slow tremolo, a modulation index):
// reduced by multiples of pi / 2 with the constant in three parts, so the reduced angle is
// good to about 1e-7 radians over that range.
template <class V>
QUIVERTANE_LANES_INLINE void sincos(V x, V& sin_out, V& cos_out) {
  const V q = round_near(x * 0.63661977236758134f);  // x / (pi / 2)
  V r = x - q * 1.5703125f;
  r = r - q * 4.837512969970703e-4f;
  r = r - q * 7.549790126404332e-8f;
  const mask_of<V> quadrant = __builtin_convertvector(q, mask_of<V>);
  const V s = sin_kernel(r), c = cos_kernel(r);
  const mask_of<V> odd = (quadrant & 1) != 0;
  const V sv = select(odd, c, s), cv = select(odd, s, c);
  sin_out = select((quadrant & 2) != 0, -sv, sv);
  cos_out = select(((quadrant + 1) & 2) != 0, -cv, cv);
}
template <class V>
QUIVERTANE_LANES_INLINE V sin(V x) {
  V s, c;
  sincos(x, s, c);
  return s;
}

// e(k) = exp(-k t) over up to G groups of eight consecutive frames (times t[g]): exact over the
// first group, then stepped eight frames at a time. Against the formula at each frame's rounded
// time this differs by a few units in the last place, less than 1e-7.
template <size_t G, class V = f8>
struct DecayRun {
  V v[G];
  QUIVERTANE_LANES_INLINE DecayRun(float k, const V* t, size_t groups, float dt) {
    v[0] = exp(-k * t[0]);
    const V step = exp(splat_as<V>(-k * (static_cast<float>(width_of<V>) * dt)));
    for (size_t g = 1; g < groups; ++g) v[g] = v[g - 1] * step;
  }
  QUIVERTANE_LANES_INLINE V operator[](size_t g) const { return v[g]; }
};

}  // namespace
}  // namespace quivertane::lanes

#pragma GCC diagnostic pop
