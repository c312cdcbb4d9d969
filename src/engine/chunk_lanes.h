#pragma once
// What the melodic chunk recipes (additive_chunks.cpp, oscillator_chunks.cpp) share: a chunk's
// values as plain floats, and fused steps and broadcasts on eight and sixteen lanes. Included
// after engine/lanes.h inside each file's AVX2 region: its helpers, internal to the file, are
// compiled for that target (see lanes.h).
#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/lanes.h"
#include "engine/voice.h"
#include "model/numeric.h"

#if QUIVERTANE_VECTOR_RECIPES
namespace quivertane {
namespace {

using lanes::f16;
using lanes::f8;
using lanes::groups_of;
using lanes::i16;
using lanes::splat;
constexpr float TAU = TWO_PI_F;
constexpr size_t GROUPS = VOICE_CHUNK / lanes::WIDTH;
using DecayRun = lanes::DecayRun<GROUPS>;

QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE f8 fma(f8 a, f8 b, f8 c) { return _mm256_fmadd_ps(a, b, c); }
// *p in every lane, as one load (the compiler sometimes assembles a splat lane by lane).
QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE f8 broadcast(const float* p) { return _mm256_broadcast_ss(p); }
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE f16 fma(f16 a, f16 b, f16 c) { return _mm512_fmadd_ps(a, b, c); }
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE f16 load16(const float* p) {
  f16 x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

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

}  // namespace
}  // namespace quivertane
#endif
