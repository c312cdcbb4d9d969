#include "effects/decibels.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// The vector helpers below are internal and always inlined into their callers, so the note
// that an eight-float vector passes differently with and without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace quivertane {

namespace {

// Eight lanes in the compiler's vector types: SSE pairs on a plain x86-64 build.
typedef float f8 __attribute__((vector_size(32)));
typedef int32_t i8 __attribute__((vector_size(32)));

constexpr size_t LANES = 8;
constexpr float FLOOR = 0.000001f;
// Levels above this, and powers outside +-EXP_LIMIT octaves, go through the library instead
// of the lanes (they never occur in a mix, but the result must still be the library's).
constexpr float LEVEL_LIMIT = 1e30f;
constexpr float EXP_LIMIT = 125.0f;
constexpr float DB_PER_NEPER = 8.685889638065036f;        // 20 / ln 10
constexpr float OCTAVES_PER_DB = 0.16609640474436813f;    // log2(10) / 20
constexpr float LN2 = 0.6931471805599453f;

f8 splat(float x) { return f8{} + x; }
i8 splat_i(int32_t x) { return i8{} + x; }

f8 load(const float* p) {
  f8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void store(float* p, f8 v) { std::memcpy(p, &v, sizeof v); }

f8 abs8(f8 x) {
  i8 bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits &= splat_i(0x7fffffff);
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// Natural logarithm of positive, normal floats: x = m 2^e with m in [sqrt(1/2), sqrt(2)),
// ln m by the series of atanh in t = (m - 1) / (m + 1) (|t| < 0.172, five terms: 4e-10).
f8 ln8(f8 x) {
  i8 bits;
  std::memcpy(&bits, &x, sizeof bits);
  i8 e = ((bits >> 23) & splat_i(0xff)) - splat_i(127);
  const i8 mbits = (bits & splat_i(0x7fffff)) | splat_i(0x3f800000);
  f8 m;
  std::memcpy(&m, &mbits, sizeof m);
  const i8 big = m > splat(1.41421356f);  // -1 where true
  m = big ? m * 0.5f : m;
  e -= big;
  const f8 t = (m - 1.0f) / (m + 1.0f);
  const f8 t2 = t * t;
  const f8 series = 1.0f + t2 * (1.0f / 3 + t2 * (1.0f / 5 + t2 * (1.0f / 7 + t2 * (1.0f / 9))));
  return __builtin_convertvector(e, f8) * LN2 + 2.0f * t * series;
}

// 2^y for |y| <= EXP_LIMIT: y = n + f with n whole and |f| <= 1/2, e^(f ln 2) by its Taylor
// series to the 7th power (error 6e-9), 2^n into the exponent bits.
f8 exp2_8(f8 y) {
  const f8 half = y >= 0.0f ? splat(0.5f) : splat(-0.5f);
  const i8 n = __builtin_convertvector(y + half, i8);  // rounds half away from zero
  const f8 z = (y - __builtin_convertvector(n, f8)) * LN2;
  const f8 p =
      1.0f + z * (1.0f + z * (1.0f / 2 + z * (1.0f / 6 + z * (1.0f / 24 + z * (1.0f / 120 + z * (1.0f / 720 + z * (1.0f / 5040)))))));
  const i8 scale_bits = (n + splat_i(127)) << 23;
  f8 scale;
  std::memcpy(&scale, &scale_bits, sizeof scale);
  return p * scale;
}

// The lanes' work over whole groups of eight, the last partial group through a padded copy.
template <class Step>
void by_lanes(size_t n, Step step) {
  size_t i = 0;
  for (; i + LANES <= n; i += LANES) step(i, LANES);
  if (i < n) step(i, n - i);
}

// Whether any lane of a comparison result is set.
bool any_lane(i8 m) {
  int32_t lanes[LANES];
  std::memcpy(lanes, &m, sizeof lanes);
  int32_t any = 0;
  for (int32_t v : lanes) any |= v;
  return any != 0;
}

inline void peak_db_body(const float* left, const float* right, float* db, size_t n) {
  by_lanes(n, [&](size_t i, size_t lanes) {
    float pad_l[LANES] = {}, pad_r[LANES] = {}, out[LANES];
    const bool full = lanes == LANES;
    if (!full) {
      std::memcpy(pad_l, left + i, lanes * sizeof(float));
      std::memcpy(pad_r, right + i, lanes * sizeof(float));
    }
    const f8 al = abs8(load(full ? left + i : pad_l)), ar = abs8(load(full ? right + i : pad_r));
    f8 level = ar > al ? ar : al;  // a NaN right side compares false: |left|
    level = level > FLOOR ? level : splat(FLOOR);
    const f8 lanes_db = ln8(level) * DB_PER_NEPER;
    // Levels past the lanes' range (or NaN) take the library; in a mix none are, and the group
    // is stored whole.
    if (full && !any_lane(!(level <= LEVEL_LIMIT))) return store(db + i, lanes_db);
    store(out, lanes_db);
    float lv[LANES];
    store(lv, level);
    for (size_t k = 0; k < lanes; ++k)
      db[i + k] = lv[k] <= LEVEL_LIMIT ? out[k] : 20.0f * std::log10(lv[k]);
  });
}

inline void db_to_gain_body(float* db, size_t n) {
  by_lanes(n, [&](size_t i, size_t lanes) {
    float pad[LANES] = {}, out[LANES];
    const bool full = lanes == LANES;
    if (!full) std::memcpy(pad, db + i, lanes * sizeof(float));
    const f8 y = load(full ? db + i : pad) * OCTAVES_PER_DB;
    const f8 safe = y > EXP_LIMIT || y < -EXP_LIMIT ? splat(0.0f) : y;  // NaN stays NaN
    const f8 gain = exp2_8(safe);
    // Powers past the lanes' range (or NaN) take the library, as above.
    if (full && !any_lane(!(abs8(y) <= EXP_LIMIT))) return store(db + i, gain);
    if (full) std::memcpy(pad, db + i, sizeof pad);
    store(out, gain);
    for (size_t k = 0; k < lanes; ++k)
      db[i + k] = std::fabs(pad[k] * OCTAVES_PER_DB) <= EXP_LIMIT ? out[k] : std::pow(10.0f, pad[k] / 20.0f);
  });
}

#if defined(__x86_64__)
// The same bodies compiled for AVX2: flattened into these, the eight-lane vectors take one
// register each instead of two SSE halves; the operations, and so the bits, are the same.
__attribute__((target("avx2"), flatten)) void peak_db_avx2(const float* left, const float* right, float* db,
                                                           size_t n) {
  peak_db_body(left, right, db, n);
}
__attribute__((target("avx2"), flatten)) void db_to_gain_avx2(float* db, size_t n) { db_to_gain_body(db, n); }
#endif

}  // namespace

void peak_db(const float* left, const float* right, float* db, size_t n) {
#if defined(__x86_64__)
  if (vector_math_active()) return peak_db_avx2(left, right, db, n);
#endif
  peak_db_body(left, right, db, n);
}

void db_to_gain(float* db, size_t n) {
#if defined(__x86_64__)
  if (vector_math_active()) return db_to_gain_avx2(db, n);
#endif
  db_to_gain_body(db, n);
}

}  // namespace quivertane
