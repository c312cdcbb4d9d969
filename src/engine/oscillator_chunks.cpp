// The oscillator recipes a chunk of frames at a time on the vector paths: band-limited saws and
// squares through swept one-pole low-pass filters, sixteen frames to a vector where the processor
// has AVX-512, else eight, and the 808 Bass's falling, driven sine. Only the truly sequential
// parts (the phase steps) go frame by frame; the filters' steps are composed across the lanes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/melodic_chunks.h"
#include "engine/vector_math.h"

#include "engine/avx2_begin.inc"
#include "engine/chunk_lanes.h"
#include "engine/oscillator_recipes.h"  // inside the AVX2 region: its dispatch inlines AVX2 code

namespace quivertane {

using namespace instruments;

namespace {

#if QUIVERTANE_VECTOR_RECIPES
// Whether any lane of the mask is set.
QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE bool any_lane(lanes::i8 m) { return _mm256_movemask_ps((__m256)m) != 0; }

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

// The oscillators' formulas (oscillator_lanes.inc) eight frames to a vector, and sixteen.
namespace w8 {
using V = f8;
namespace M = ::quivertane::lanes;
QUIVERTANE_LANES_INLINE V splat_v(float x) { return splat(x); }
// x moved K lanes up, `fill` in the lanes below K.
template <int K>
QUIVERTANE_LANES_INLINE V shifted_up(V x, V fill) {
  constexpr lanes::i8 from = {8 - K, 9 - K, 10 - K, 11 - K, 12 - K, 13 - K, 14 - K, 15 - K};
  return __builtin_shuffle(fill, x, from);
}
// Their phases a group at a time; the short last group's filter frame by frame (its m frames
// alone stepped and written: the composed steps would round them differently).
constexpr bool SHORT_GROUP_COMPOSED = false;
template <int N>
QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE bool foresees(Phases<N>&, const float (&)[N], float) {
  return false;
}
template <int N>
QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE void phase_group(Phases<N>& ph, size_t m, bool, V (&p)[lanes::WIDTH]) {
  ph.group(m, p);
}
template <class Post>
QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE void short_group(V bv, V osc_x, int poles, size_t m, V& s0, V& s1, Post post,
                                                         float* out) {
  const V c = 1.0f - bv, x = bv * osc_x;
  alignas(32) float cs[lanes::WIDTH], bs[lanes::WIDTH], xs[lanes::WIDTH], ys[lanes::WIDTH] = {};
  lanes::store(cs, c), lanes::store(bs, bv), lanes::store(xs, x);
  float r0 = s0[0], r1 = s1[0];
  for (size_t l = 0; l < m; ++l) {
    r0 = std::fma(cs[l], r0, xs[l]);
    ys[l] = r0;
    if (poles == 2) ys[l] = r1 = std::fma(cs[l], r1, bs[l] * r0);
  }
  alignas(32) float o[lanes::WIDTH];
  lanes::store(o, post(lanes::load(ys)));
  for (size_t l = 0; l < m; ++l) out[l] = o[l];
  s0 = splat(r0), s1 = splat(r1);
}
#define QUIVERTANE_RECIPE_TARGET QUIVERTANE_AVX2
#include "engine/oscillator_lanes.inc"
#undef QUIVERTANE_RECIPE_TARGET
}  // namespace w8
namespace w16 {
using V = f16;
namespace M = ::quivertane::lanes16;
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE V splat_v(float x) { return _mm512_set1_ps(x); }
template <int K>
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE V shifted_up(V x, V fill) {
  constexpr i16 from = {16 - K, 17 - K, 18 - K, 19 - K, 20 - K, 21 - K, 22 - K, 23 - K,
                        24 - K, 25 - K, 26 - K, 27 - K, 28 - K, 29 - K, 30 - K, 31 - K};
  return __builtin_shuffle(fill, x, from);
}
// Their phases two groups of eight at a time (the oscillators' wraps foreseen where they come
// often, see Phases::group_foreseen; a short group's frames past the end repeat the last
// phases); the short last group's filter the composed steps up to its last frame, the whole
// vector written (the chunk's padding takes the rest).
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE V join16(f8 lo, f8 hi) {
  return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
template <int N>
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE bool foresees(Phases<N>& ph, const float (&ratio)[N], float inc) {
  float wraps = 0.0f, widest = 0.0f;
  for (int j = 0; j < N; ++j) wraps += ratio[j] * inc, widest = std::max(widest, ratio[j] * inc);
  const bool foreseen = wraps >= 0.08f && widest < 0.125f && ph.wraps_once;
  if (foreseen) ph.foresee();
  return foreseen;
}
template <int N>
QUIVERTANE_AVX512 QUIVERTANE_LANES_INLINE void phase_group(Phases<N>& ph, size_t m, bool foreseen, V (&p)[lanes::WIDTH]) {
  f8 lo[lanes::WIDTH], hi[lanes::WIDTH];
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
}
constexpr bool SHORT_GROUP_COMPOSED = true;
#define QUIVERTANE_RECIPE_TARGET QUIVERTANE_AVX512
#include "engine/oscillator_lanes.inc"
#undef QUIVERTANE_RECIPE_TARGET
}  // namespace w16

// A filtered instrument's chunk: sixteen frames to a vector where the processor has AVX-512,
// else eight (filtered, oscillator_lanes.inc).
template <int N, Mix MIX>
QUIVERTANE_AVX512 __attribute__((noinline)) void filtered16(Voice& v, const FilteredInstrument<N, MIX>& instrument,
                                                             const float* times, const float* offsets, size_t n,
                                                             float dt, float* out) {
  w16::filtered(v, instrument, times, offsets, n, dt, out);
}
template <int N, Mix MIX>
QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE void filtered_instrument(Voice& v, const FilteredInstrument<N, MIX>& instrument,
                                                                 const float* times, const float* offsets, size_t n,
                                                                 float dt, float* out) {
  if (wide_vector_math_active()) return filtered16<N, MIX>(v, instrument, times, offsets, n, dt, out);
  w8::filtered(v, instrument, times, offsets, n, dt, out);
}

// The 808 Bass sixteen frames to a vector, and eight.
QUIVERTANE_AVX512 __attribute__((noinline)) void bass808_chunk16(Voice& v, const float* times, size_t n, float dt,
                                                                  float* out) {
  w16::bass808_chunk(v, times, n, dt, out);
}
QUIVERTANE_AVX2 void bass808_chunk8(Voice& v, const float* times, size_t n, float dt, float* out) {
  w8::bass808_chunk(v, times, n, dt, out);
}

QUIVERTANE_AVX2 bool oscillator_chunk_avx2(Voice& v, const float* times, const float* offsets, size_t n, float dt,
                                           float* out) {
  if (v.instrument == BASS_808) {
    if (wide_vector_math_active()) return bass808_chunk16(v, times, n, dt, out), true;
    return bass808_chunk8(v, times, n, dt, out), true;
  }
  return with_filtered_instrument(v.instrument, [&](const auto& instrument) QUIVERTANE_INLINE_LAMBDA {
    filtered_instrument(v, instrument, times, offsets, n, dt, out);
  });
}
#endif

}  // namespace

#include "engine/avx2_end.inc"

bool oscillator_chunk(Voice& v, const float* t, const float* offsets, size_t n, float dt, float* out) {
#if QUIVERTANE_VECTOR_RECIPES
  return oscillator_chunk_avx2(v, t, offsets, n, dt, out);
#else
  (void)v, (void)t, (void)offsets, (void)n, (void)dt, (void)out;
  return false;
#endif
}

}  // namespace quivertane
