#include "engine/voice.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/lanes.h"
#include "engine/synth_recipes.h"
#include "engine/vector_math.h"
#include "platform/denormals.h"

// Vectors pass between the inlined helpers only, never across a call boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace quivertane {

namespace {

// Amplitude, attack (seconds) and release rate (1/s) of each instrument; the kits' rate of 0
// makes their release do nothing.
struct Envelope {
  float amplitude, attack, release_rate;
};
constexpr std::array<Envelope, INSTRUMENT_COUNT> envelopes() {
  using namespace instruments;
  std::array<Envelope, INSTRUMENT_COUNT> e{};
  e[GRAND_PIANO] = {0.30f, 0.004f, 14.0f};
  e[ELECTRIC_PIANO] = {0.35f, 0.003f, 10.0f};
  e[DRAWBAR_ORGAN] = {0.28f, 0.008f, 40.0f};
  e[SYNTH_LEAD] = {0.28f, 0.006f, 14.0f};
  e[SYNTH_BASS] = {0.40f, 0.004f, 30.0f};
  e[PLUCK] = {0.30f, 0.002f, 12.0f};
  e[STRINGS_PAD] = {0.25f, 0.35f, 3.5f};
  e[BELL] = {0.30f, 0.002f, 6.0f};
  e[CLAVINET] = {0.30f, 0.002f, 25.0f};
  e[HARPSICHORD] = {0.30f, 0.001f, 40.0f};
  e[CHURCH_ORGAN] = {0.26f, 0.03f, 18.0f};
  e[SQUARE_LEAD] = {0.22f, 0.005f, 14.0f};
  e[SUPER_SAW] = {0.28f, 0.01f, 10.0f};
  e[SUB_BASS] = {0.50f, 0.006f, 25.0f};
  e[ACID_BASS] = {0.40f, 0.003f, 28.0f};
  e[NYLON_GUITAR] = {0.32f, 0.002f, 16.0f};
  e[HARP] = {0.34f, 0.002f, 8.0f};
  e[WARM_PAD] = {0.25f, 0.6f, 2.5f};
  e[CHOIR_AHH] = {0.20f, 0.25f, 3.0f};
  e[MARIMBA] = {0.40f, 0.001f, 12.0f};
  e[MUSIC_BOX] = {0.30f, 0.001f, 8.0f};
  e[VIBRAPHONE] = {0.35f, 0.002f, 5.0f};
  e[BRASS_SECTION] = {0.30f, 0.06f, 12.0f};
  e[FLUTE] = {0.30f, 0.08f, 10.0f};
  e[DRUM_KIT] = {0.6f, 0.0005f, 0.0f};
  e[KIT_808] = {0.6f, 0.0005f, 0.0f};
  e[BASS_808] = {0.55f, 0.002f, 18.0f};
  e[FINGERED_BASS] = {0.45f, 0.004f, 22.0f};
  e[ELECTRIC_GUITAR] = {0.30f, 0.003f, 14.0f};
  e[SYNTH_PLUCK] = {0.32f, 0.002f, 20.0f};
  e[TRAP_KIT] = {0.6f, 0.0005f, 0.0f};
  e[REGGAETON_KIT] = {0.6f, 0.0005f, 0.0f};
  e[LATIN_PERCUSSION] = {0.6f, 0.0005f, 0.0f};
  return e;
}

// One field of every instrument's envelope, as a table by id.
template <class T, class Field>
constexpr std::array<T, INSTRUMENT_COUNT> each_instrument(Field field) {
  const std::array<Envelope, INSTRUMENT_COUNT> all = envelopes();
  std::array<T, INSTRUMENT_COUNT> out{};
  for (size_t i = 0; i < INSTRUMENT_COUNT; ++i) out[i] = field(all[i]);
  return out;
}

}  // namespace

constinit const std::array<EnvelopeShape, INSTRUMENT_COUNT> ENVELOPES =
    each_instrument<EnvelopeShape>([](const Envelope& e) { return EnvelopeShape{e.amplitude, e.attack}; });
constinit const std::array<float, INSTRUMENT_COUNT> RELEASE_RATES =
    each_instrument<float>([](const Envelope& e) { return e.release_rate; });

namespace {

constexpr size_t CHUNK = VOICE_CHUNK;

// The chunk's bookkeeping loops, written once and compiled twice: for the 8-lane path (where
// they become vector code) and for the scalar fallback. Both give the same values.
struct ChunkOps {
  // ts[j] = float((clock + j) x dt) for 1 <= j < CHUNK; with `offsets`, also offsets[j] =
  // ts[j] - (clock + j) x dt for every j (ts[0] included), each frame's time as the formulas
  // round it less the exact time the additive recipes' phasors turn at.
  static void times(float* ts, float* offsets, uint64_t clock, float dt) {
    for (size_t j = 1; j < CHUNK; ++j)
      ts[j] = static_cast<float>(static_cast<double>(clock + j) * static_cast<double>(dt));
    if (offsets)
      for (size_t j = 0; j < CHUNK; ++j)
        offsets[j] = static_cast<float>(static_cast<double>(ts[j]) -
                                        static_cast<double>(clock + j) * static_cast<double>(dt));
  }
#if defined(__x86_64__)
  // The same, four frames at a time (frame counts that fit 32 bits convert exactly).
  QUIVERTANE_AVX2 static void times_avx2(float* ts, float* offsets, uint64_t clock, float dt) {
    if (clock > static_cast<uint64_t>(INT32_MAX) - CHUNK) return times(ts, offsets, clock, dt);
    const float first = ts[0];
    const __m256d step = _mm256_set1_pd(static_cast<double>(dt));
    const __m128i base = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(clock)), _mm_setr_epi32(0, 1, 2, 3));
    for (size_t j = 0; j < CHUNK; j += 4) {
      const __m128i frames = _mm_add_epi32(base, _mm_set1_epi32(static_cast<int32_t>(j)));
      const __m256d exact = _mm256_mul_pd(_mm256_cvtepi32_pd(frames), step);
      __m128 t = _mm256_cvtpd_ps(exact);
      if (j == 0) t = _mm_move_ss(t, _mm_set_ss(first));
      _mm_storeu_ps(ts + j, t);
      if (offsets) _mm_storeu_ps(offsets + j, _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_cvtps_pd(t), exact)));
    }
  }
  // Eight frames at a time.
  QUIVERTANE_AVX512 static void times_avx512(float* ts, float* offsets, uint64_t clock, float dt) {
    if (clock > static_cast<uint64_t>(INT32_MAX) - CHUNK) return times(ts, offsets, clock, dt);
    typedef double d8 __attribute__((vector_size(64)));
    const float first = ts[0];
    const lanes::i8 base = lanes::i8{0, 1, 2, 3, 4, 5, 6, 7} + static_cast<int32_t>(clock);
    const double step = static_cast<double>(dt);
    for (size_t j = 0; j < CHUNK; j += lanes::WIDTH) {
      const d8 exact = __builtin_convertvector(base + static_cast<int32_t>(j), d8) * step;
      lanes::f8 t = __builtin_convertvector(exact, lanes::f8);
      if (j == 0) t[0] = first;
      // Stores without a call: clang refuses vectors passed to a function of another target.
      std::memcpy(ts + j, &t, sizeof t);
      if (offsets) {
        const lanes::f8 offset = __builtin_convertvector(__builtin_convertvector(t, d8) - exact, lanes::f8);
        std::memcpy(offsets + j, &offset, sizeof offset);
      }
    }
  }
#else
  static void times_avx2(float* ts, float* offsets, uint64_t clock, float dt) { times(ts, offsets, clock, dt); }
  static void times_avx512(float* ts, float* offsets, uint64_t clock, float dt) { times(ts, offsets, clock, dt); }
#endif
  // The attack ramp times gain and amplitude (q < 1 ? q : 1 is fminf(q, 1), NaN included).
  QUIVERTANE_LANES_INLINE static void envelope(const float* ts, float* es, size_t n, float attack, float gain,
                                               float amplitude) {
    // Past the attack (the times rise, and so do their quotients) every frame's ramp is 1.
    if (n > 0 && ts[0] / attack >= 1.0f) {
      const float level = 1.0f * gain * amplitude;
      for (size_t j = 0; j < n; j += lanes::WIDTH) lanes::store(es + j, lanes::splat(level));
      return;
    }
    for (size_t j = 0; j < n; j += lanes::WIDTH) {
      const lanes::f8 q = lanes::load(ts + j) / attack;
      lanes::store(es + j, lanes::select(q < 1.0f, q, lanes::splat(1.0f)) * gain * amplitude);
    }
  }
  QUIVERTANE_LANES_INLINE static void multiply(float* ss, const float* es, size_t n) {
    for (size_t j = 0; j < n; j += lanes::WIDTH) lanes::store(ss + j, lanes::load(ss + j) * lanes::load(es + j));
  }
};

QUIVERTANE_AVX2 void envelope_avx2(const float* ts, float* es, size_t n, float attack, float gain, float amplitude) {
  ChunkOps::envelope(ts, es, n, attack, gain, amplitude);
}
void envelope_base(const float* ts, float* es, size_t n, float attack, float gain, float amplitude) {
  ChunkOps::envelope(ts, es, n, attack, gain, amplitude);
}
// dst[j] += x[j] x scale for j < n, the product and the sum rounded once (exact for a scale of 1).
QUIVERTANE_AVX2 void mix_into_avx2(float* dst, const float* x, size_t n, float scale) {
#if defined(__x86_64__)
  size_t j = 0;
  const __m256 s = _mm256_set1_ps(scale);
  for (; j + lanes::WIDTH <= n; j += lanes::WIDTH)
    _mm256_storeu_ps(dst + j, _mm256_fmadd_ps(_mm256_loadu_ps(x + j), s, _mm256_loadu_ps(dst + j)));
  for (; j < n; ++j) dst[j] = std::fma(x[j], scale, dst[j]);
#else
  for (size_t j = 0; j < n; ++j) dst[j] += x[j] * scale;
#endif
}
// dst += x x scale; the scalar path takes the product and the sum apart, as the formulas do.
void mix_into(float* dst, const float* x, size_t n, float scale) {
  if (vector_math_active()) return mix_into_avx2(dst, x, n, scale);
  for (size_t j = 0; j < n; ++j) dst[j] += x[j] * scale;
}

QUIVERTANE_AVX2 void multiply_avx2(float* ss, const float* es, size_t n) { ChunkOps::multiply(ss, es, n); }
void multiply_base(float* ss, const float* es, size_t n) { ChunkOps::multiply(ss, es, n); }

// One chunk's frames in the frame loop: how many the recipe renders, how many of those sound, how
// far the clock moves on, and whether the voice ends in the chunk.
struct ChunkSpan {
  size_t count = 0, sounding = 0, clocked = 0;
  bool ended = false;
};

// Automatic release: frames_to_release = n starts it at the chunk's frame n. Answers the frame
// the release is in force from (CHUNK while it has not begun).
size_t automatic_release(Voice& v, const float* ts, size_t count) {
  size_t released_from = v.release_time ? 0 : CHUNK;
  if (v.frames_to_release == HELD_UNTIL_RELEASED) return released_from;
  if (v.frames_to_release >= count) {
    v.frames_to_release -= count;
    return released_from;
  }
  if (!v.release_time) {
    released_from = static_cast<size_t>(v.frames_to_release);
    v.release_time = ts[released_from];
  }
  v.frames_to_release = 0;
  return released_from;
}

// No voice sounds longer than the limit; it stops without a fade at the first frame past it.
void limit_time(const float* ts, ChunkSpan& span) {
  span.clocked = span.count;
  // The times step evenly: with both ends within the limit, so is every frame.
  if (ts[0] <= VOICE_TIME_LIMIT && ts[span.count - 1] <= VOICE_TIME_LIMIT) return;
  // The first frame past it, by halving (the times never fall).
  const size_t j = static_cast<size_t>(std::upper_bound(ts, ts + span.count, VOICE_TIME_LIMIT) - ts);
  if (j < span.count) span.count = j, span.clocked = j + 1, span.ended = true;
}

// The raw samples of the span's frames into ss: the recipe's chunk form on the vector paths, else
// (or where it has none) its formula frame by frame. A drum pad that runs out ends the voice.
void run_recipe(Voice& v, bool kit, bool vector, const float* ts, const float* offs, float dt, float* ss,
                PhasorCarry& carry, ChunkSpan& span) {
  span.sounding = span.count;
  bool done = false;
  if (vector && span.count > 0) {
    if (kit) {
      const size_t alive = kit_chunk(v, ts, span.count, dt, ss, done);
      if (done && alive < span.count) span.sounding = alive, span.clocked = alive + 1, span.ended = true;
    } else {
      done = melodic_chunk(v, ts, offs, span.count, dt, ss, carry);
    }
  }
  if (done) return;
  for (size_t j = 0; j < span.count; ++j) {
    if (!kit) {
      ss[j] = melodic_sample(v, ts[j], dt);
      continue;
    }
    const DrumFrame f = kit_sample(v, ts[j], dt);
    if (!f.alive) {
      span.sounding = j, span.clocked = j + 1, span.ended = true;
      return;
    }
    ss[j] = f.sample;
  }
}

// The frame loop, a chunk at a time: the frames' times, the automatic release and the time
// limit for the whole chunk, then one call of the recipe for the chunk (or its formula frame by
// frame where it has no 8-lane form), then the envelope and release. `add(first, values, count,
// scale)` receives each chunk's sounding frames, which are consecutive (the start delay only ever
// precedes the first sounding frame), to be added times `scale`: on the vector paths a chunk whose
// envelope is flat (past the attack, not released) passes its level as the scale, so that the
// envelope's product and the mix are one step.
template <class Add>
bool run_frames(Voice& v, size_t frames, float dt, Add add) {
  if (v.instrument >= INSTRUMENT_COUNT) return false;
  const bool kit = is_drum_kit(v.instrument);
  if (!kit && (!v.plan.ready || v.plan.instrument != v.instrument || v.plan.frequency != v.frequency))
    prepare_melodic_plan(v);
  const EnvelopeShape shape = ENVELOPES[v.instrument];
  const float rate = RELEASE_RATES[v.instrument];
  const bool vector = vector_math_active();
  const auto times = wide_vector_math_active() ? ChunkOps::times_avx512 : vector ? ChunkOps::times_avx2 : ChunkOps::times;
  // The additive recipes turn phasors at the exact times and take the rounded ones' offsets.
  const bool offsets = vector && !kit && v.plan.sines > 0;
  // Whole vectors are computed; the frames past `count` are padding, never used.
  alignas(64) float ts[CHUNK], ss[CHUNK] = {}, es[CHUNK], offs[CHUNK];
  PhasorCarry carry;
  size_t i = 0;
  for (; i < frames && v.start_delay > 0; ++i) --v.start_delay;  // silent, advances nothing
  while (i < frames) {
    const size_t first = i;
    ChunkSpan span;
    span.count = std::min(CHUNK, frames - i);
    i += span.count;
    // Times: the first frame's is the stored clock, the others follow from the frame count.
    ts[0] = v.elapsed;
    times(ts, offsets ? offs : nullptr, v.clock_frames, dt);
    const size_t released_from = automatic_release(v, ts, span.count);
    limit_time(ts, span);
    run_recipe(v, kit, vector, ts, offs, dt, ss, carry, span);
    v.clock_frames += span.clocked;
    v.elapsed = static_cast<float>(static_cast<double>(v.clock_frames) * static_cast<double>(dt));
    // Envelope: the attack ramp times gain and amplitude; from the frame the release began, times
    // the release factor, and the voice ends at the first factor below the floor, which adds
    // nothing. Drums ignore their release (a rate of 0 gives a factor of 1).
    const size_t sounding = span.sounding;
    const bool released = released_from < sounding && rate != 0.0f;
    if (vector && !released && sounding > 0 && ts[0] / shape.attack >= 1.0f) {
      add(first, ss, sounding, v.gain * shape.amplitude);
      if (span.ended) return false;
      continue;
    }
    (vector ? envelope_avx2 : envelope_base)(ts, es, sounding, shape.attack, v.gain, shape.amplitude);
    size_t audible = sounding;
    if (released) {
      const int n = static_cast<int>(sounding - released_from);
      const int kept = apply_release(ts + released_from, *v.release_time, rate, RELEASE_FLOOR, es + released_from, n);
      if (kept < n) audible = released_from + static_cast<size_t>(kept), span.ended = true;
    }
    (vector ? multiply_avx2 : multiply_base)(ss, es, audible);
    add(first, ss, audible, 1.0f);
    if (span.ended) return false;
  }
  return true;
}

}  // namespace

float key_frequency(uint8_t key) {
  const float exponent = (static_cast<float>(key) - 69.0f) / 12.0f;
  return 440.0f * std::exp2(exponent);
}

uint32_t key_noise_seed(uint8_t key) {
  return ((static_cast<uint32_t>(key) + 1u) * 0x85EBCA6Bu) ^ 0x9E3779B9u;
}

Voice make_voice(InstrumentId instrument, uint8_t key, float gain, uint64_t track,
                 uint64_t start_delay, uint64_t frames_to_release, bool live) {
  Voice v;
  v.track = track;
  v.start_delay = start_delay;
  v.frames_to_release = frames_to_release;
  v.frequency = key_frequency(key);
  v.gain = gain;
  v.noise_state = key_noise_seed(key);
  v.live = live;
  v.instrument = instrument;
  v.key = key;
  if (!is_drum_kit(instrument) && instrument < INSTRUMENT_COUNT) prepare_melodic_plan(v);
  return v;
}

void release_voice(Voice& voice) {
  if (!voice.release_time) voice.release_time = voice.elapsed;
}

bool render_voice(const VoiceContext& context, Voice& voice) {
  const size_t tracks = std::min(context.left.size(), context.right.size());
  if (voice.track >= tracks) return false;
  if (context.frames == 0) return true;
  float* left = context.left[voice.track].data();
  float* right = context.right[voice.track].data();
  ScopedFlushDenormals flush;
  return run_frames(voice, context.frames, context.dt, [&](size_t first, const float* x, size_t n, float scale) {
    mix_into(left + first, x, n, scale);
    mix_into(right + first, x, n, scale);
  });
}

bool render_voice_mono(Voice& voice, float* out, size_t frames, float dt) {
  ScopedFlushDenormals flush;
  return run_frames(voice, frames, dt,
                    [&](size_t first, const float* x, size_t n, float scale) { mix_into(out + first, x, n, scale); });
}

namespace {
void prefetch_span(const void* start, size_t bytes) {
  const char* p = static_cast<const char*>(start);
  for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(p + at);
}
}  // namespace

void prefetch_bank(const Voice& voice) {
  const VoicePlan& plan = voice.plan;
  const size_t sines = static_cast<size_t>(std::clamp(plan.sines, 0, MAX_PARTIAL_SINES));
  if (sines == 0) return;
  const PhasorBank& b = plan.bank;
  prefetch_span(b.z_re.data(), sines * sizeof(double));
  prefetch_span(b.z_im.data(), sines * sizeof(double));
  // A shared table is likely in the caches already (the voices of a pitch take turns with it).
  if (b.shared.w) return;
  const PhasorStepTables& s = b.own;
  prefetch_span(s.w.data(), sines * sizeof(float));
  prefetch_span(s.chunk_re.data(), sines * sizeof(double));
  prefetch_span(s.chunk_im.data(), sines * sizeof(double));
  prefetch_span(s.step8_re.data(), sines * sizeof(float));
  prefetch_span(s.step8_im.data(), sines * sizeof(float));
  prefetch_span(s.step16_re.data(), sines * sizeof(float));
  prefetch_span(s.step16_im.data(), sines * sizeof(float));
  prefetch_span(s.lane_re.data(), sines * sizeof(s.lane_re[0]));
  prefetch_span(s.lane_im.data(), sines * sizeof(s.lane_im[0]));
}

float next_noise(Voice& voice) { return next_noise_state(voice.noise_state); }

}  // namespace quivertane
