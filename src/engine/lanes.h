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
// (see avx2_begin.inc), and the copies must not be merged with another file's.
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

// The vectors that hold n frames, eight to a vector.
constexpr size_t groups_of(size_t n) { return (n + WIDTH - 1) / WIDTH; }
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

#define QUIVERTANE_LANES_TARGET
#include "engine/lanes_math.inc"
#undef QUIVERTANE_LANES_TARGET

}  // namespace
}  // namespace quivertane::lanes

// The same math, compiled for AVX-512: for sixteen-lane code in QUIVERTANE_AVX512 functions.
namespace quivertane::lanes16 {
namespace {
using lanes::f16;
using lanes::f8;
using lanes::i16;
using lanes::i8;
using lanes::mask_of;
using lanes::width_of;
#define QUIVERTANE_LANES_TARGET QUIVERTANE_AVX512
#include "engine/lanes_math.inc"
#undef QUIVERTANE_LANES_TARGET
}  // namespace
}  // namespace quivertane::lanes16

#pragma GCC diagnostic pop
