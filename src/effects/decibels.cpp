#include "effects/decibels.h"

#include <cmath>
#include <cstdint>
#include <cstring>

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

}  // namespace

void peak_db(const float* left, const float* right, float* db, size_t n) {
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
    store(out, ln8(level) * DB_PER_NEPER);
    float lv[LANES];
    store(lv, level);
    for (size_t k = 0; k < lanes; ++k)
      db[i + k] = lv[k] <= LEVEL_LIMIT ? out[k] : 20.0f * std::log10(lv[k]);
  });
}

void db_to_gain(float* db, size_t n) {
  by_lanes(n, [&](size_t i, size_t lanes) {
    float pad[LANES] = {}, out[LANES];
    std::memcpy(pad, db + i, lanes * sizeof(float));
    const f8 y = load(pad) * OCTAVES_PER_DB;
    const f8 safe = y > EXP_LIMIT || y < -EXP_LIMIT ? splat(0.0f) : y;  // NaN stays NaN
    store(out, exp2_8(safe));
    for (size_t k = 0; k < lanes; ++k)
      db[i + k] = std::fabs(pad[k] * OCTAVES_PER_DB) <= EXP_LIMIT ? out[k] : std::pow(10.0f, pad[k] / 20.0f);
  });
}

}  // namespace quivertane
