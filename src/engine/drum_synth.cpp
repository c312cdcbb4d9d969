// The five drum kits: 24 synthesized pads per kit, chosen by key, each with its own length.
#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/synth_recipes.h"
#include "engine/vector_math.h"
#include "model/numeric.h"

// Vectors pass between the inlined helpers only, never across a call boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace quivertane {

using namespace instruments;

namespace {

constexpr float TAU = TWO_PI_F;

float sign(float x) { return x > 0.0f ? 1.0f : -1.0f; }

// Advances the drum phase by one frame at frequency f and returns its sine.
float drum_sine(std::array<float, 3>& perc, float f, float dt) {
  perc[0] = std::fmod(perc[0] + TAU * f * dt, TAU);
  return std::sin(perc[0]);
}

// One-pole low-pass on state slot j.
float lowpass(std::array<float, 3>& perc, int j, float x, float c) {
  perc[j] = perc[j] + (x - perc[j]) * c;
  return perc[j];
}

// Fixed-pitch sines of one frame are taken eight at a time; each entry is 2 pi x h, the
// constant a sine at h Hz multiplies t by.
struct SineSet {
  float omega[8];
};
constexpr SineSet METAL = {{TAU * 205.3f, TAU * 304.4f, TAU * 369.6f, TAU * 522.7f, TAU * 540.0f, TAU * 800.0f, 0, 0}};
constexpr SineSet COWBELL = {{TAU * 540.0f, TAU * 800.0f, 0, 0, 0, 0, 0, 0}};
constexpr SineSet ride_set(float F) {
  return {{TAU * F, TAU * (1.59f * F), TAU * (2.14f * F), TAU * (2.65f * F), TAU * (3.2f * F), 0, 0, 0}};
}
constexpr SineSet RIDE_520 = ride_set(520.0f), RIDE_780 = ride_set(780.0f);

// Six square waves at inharmonic pitches.
float metal(float t) {
  float s[8];
  sines8(METAL.omega, t, s);
  return (sign(s[0]) + sign(s[1]) + sign(s[2]) + sign(s[3]) + sign(s[4]) + sign(s[5])) / 6.0f;
}

// Three bursts 11 ms apart and a tail at rate k.
float clap_envelope(float t, float k) {
  float e = 0.0f;
  if (t >= 0.0f) e = decay(160.0f, t);
  if (t >= 0.011f) e = e + std::exp(-160.0f * (t - 0.011f));
  if (t >= 0.022f) e = e + std::exp(-160.0f * (t - 0.022f));
  if (t >= 0.033f) e = e + 1.2f * std::exp(-k * (t - 0.033f));
  return e;
}

float clap(std::array<float, 3>& perc, float n, float t, float tail) {
  const float a = lowpass(perc, 1, n, 0.45f);
  const float b = lowpass(perc, 2, n, 0.08f);
  return (a - b) * 3.0f * clap_envelope(t, tail) * 0.5f;
}

// The end of a pad: gone at D, a linear fade over its last 10 ms before that.
DrumFrame finish(float s, float t, float duration) {
  if (t >= duration) return {false, 0.0f};
  return {true, s * std::fminf((duration - t) * 100.0f, 1.0f)};
}

constexpr float TOM_BASE[24] = {0, 0, 0, 0, 0, 80, 0, 100, 0, 130, 0, 160, 190, 0, 220};
bool is_tom(int pad) { return pad == 5 || pad == 7 || pad == 9 || pad == 11 || pad == 12 || pad == 14; }
bool is_hat(int pad) { return pad == 6 || pad == 8 || pad == 10; }
float hat_decay(int pad) { return pad == 6 ? 60.0f : pad == 8 ? 90.0f : 7.0f; }
float hat_duration(int pad) { return pad == 6 ? 0.15f : pad == 8 ? 0.08f : 0.8f; }

float standard_duration(bool electronic, int pad) {
  switch (pad) {
    case 0: return electronic ? 1.4f : 0.45f;
    case 1: return 0.1f;
    case 2: return 0.35f;
    case 4: return 0.22f;
    case 3: return 0.45f;
    case 6: case 8: case 10: return hat_duration(pad);
    case 13: return 2.5f;
    case 16: return 1.8f;
    case 19: return 0.9f;
    case 21: return 3.0f;
    case 15: case 17: case 23: return 1.6f;
    case 18: case 22: return 0.3f;
    case 20: return 0.5f;
    default: return electronic ? 1.2f : 0.7f;  // toms
  }
}

// --- Latin percussion: four families of pads ---

enum class Family { Drum, Metal, Noise, Click };
struct LatinPad {
  Family family;
  float a, b, k, c;  // drum: F, -, k, c1; metal: angular F1, F2; noise: c, pulse Hz (0 none), k, attack; click: F
  float duration;
};

constexpr float metal_duration(float k) { return std::min(std::max(7.0f / k, 0.1f), 1.5f); }

const LatinPad LATIN[24] = {
    {Family::Drum, 150, 0, 9, 0.1f, 0.5f},       // Conga low
    {Family::Drum, 150, 0, 30, 0.3f, 0.2f},      // Conga mute
    {Family::Drum, 230, 0, 11, 0.1f, 0.45f},     // Conga high
    {Family::Drum, 230, 0, 25, 0.8f, 0.25f},     // Conga slap
    {Family::Drum, 330, 0, 18, 0.15f, 0.3f},     // Bongo low
    {Family::Drum, 450, 0, 20, 0.15f, 0.28f},    // Bongo high
    {Family::Drum, 260, 0, 12, 0.25f, 0.4f},     // Timbale low
    {Family::Drum, 380, 0, 12, 0.25f, 0.4f},     // Timbale high
    {Family::Metal, TAU * 1400.0f, TAU * 2240.0f, 40, 0, metal_duration(40)},  // Paila
    {Family::Metal, TAU * 540.0f, TAU * 799.2f, 9, 0, metal_duration(9)},      // Cowbell
    {Family::Noise, 0.25f, 70, 25, 0.01f, 0.15f},  // Guiro short
    {Family::Noise, 0.25f, 55, 7, 0.02f, 0.5f},    // Guiro long
    {Family::Click, 2500, 0, 70, 0, 0.2f},         // Claves
    {Family::Noise, 0.3f, 0, 30, 0.004f, 0.15f},   // Maracas
    {Family::Noise, 0.2f, 0, 22, 0.008f, 0.22f},   // Shaker
    {Family::Noise, 0.35f, 0, 12, 0.002f, 0.4f},   // Tambourine
    {Family::Metal, TAU * 900.0f, TAU * 1350.0f, 12, 0, metal_duration(12)},   // Agogo high
    {Family::Metal, TAU * 600.0f, TAU * 900.0f, 12, 0, metal_duration(12)},    // Agogo low
    {Family::Metal, TAU * 3500.0f, 59376.1f, 3.5f, 0, metal_duration(3.5f)},  // Triangle
    {Family::Noise, 0.4f, 0, 35, 0.003f, 0.12f},   // Cabasa
    {Family::Click, 1000, 0, 45, 0, 0.2f},         // Woodblock
    {Family::Noise, 0.1f, 0, 35, 0.001f, 0.2f},    // Hand clap
    {Family::Noise, 0.2f, 0, 16, 0.01f, 0.3f},     // Long shaker
    {Family::Drum, 100, 0, 8, 0.1f, 0.6f},         // Tumba
};

DrumFrame latin_sample(Voice& v, float n, float t, float dt) {
  const LatinPad& pad = LATIN[drum_pad(v.key)];
  float s = 0.0f;
  switch (pad.family) {
    case Family::Drum: {
      const float f = pad.a * (1.0f + 0.12f * decay(50.0f, t));
      const float sp = drum_sine(v.percussion, f, dt);
      const float tone = sp + 0.25f * std::sin(2.0f * v.percussion[0]) * decay(8.0f, t);
      s = (decay(300.0f, t) * n * pad.c + decay(pad.k, t) * tone) * 0.7f;
      break;
    }
    case Family::Metal:
      s = 0.6f * decay(pad.k, t) * (std::sin(pad.a * t) + 0.7f * std::sin(pad.b * t));
      break;
    case Family::Noise: {
      const float a = lowpass(v.percussion, 1, n, pad.a);
      float x = n - a;
      if (pad.b > 0.0f) {
        const float q = std::signbit(sine_at(pad.b, t)) ? -1.0f : 1.0f;
        x = x * (0.6f + 0.4f * q);
      }
      s = 0.7f * decay(pad.k, t) * std::fminf(t / pad.c, 1.0f) * x;
      break;
    }
    case Family::Click:
      s = 0.8f * decay(pad.k, t) * sine_at(pad.a, t) + 0.15f * decay(600.0f, t) * n;
      break;
  }
  return finish(s, t, pad.duration);
}

// Trap (electronic) and Reggaeton (acoustic) kits: their own kick, rim, snares, clap, toms and
// hats; the rest are standard pads.
DrumFrame trap_or_reggaeton(Voice& v, float n, float t, float dt) {
  const bool trap = v.instrument == TRAP_KIT;
  const int pad = drum_pad(v.key);
  auto& perc = v.percussion;
  if (pad == 0) {
    if (trap) {
      const float sp = drum_sine(perc, 48.0f + 120.0f * decay(45.0f, t), dt);
      return finish(std::tanh(decay(5.5f, t) * sp * 1.4f) + 0.25f * decay(400.0f, t) * n, t, 0.7f);
    }
    const float sp = drum_sine(perc, 55.0f + 140.0f * decay(38.0f, t), dt);
    const float click = 0.2f * std::sin(2.0f * perc[0]) * decay(20.0f, t);
    return finish(std::tanh((decay(11.0f, t) * sp + click) * 1.2f) + 0.3f * decay(400.0f, t) * n, t, 0.4f);
  }
  if (pad == 1) {
    const float s = decay(trap ? 140.0f : 90.0f, t) *
                    (0.3f * n + 0.55f * (sine_at(480.0f, t) + 0.7f * sine_at(1250.0f, t)));
    return finish(s, t, 0.12f);
  }
  if (pad == 2 || pad == 4) {
    const float m = pad == 2 ? 1.0f : 1.5f;
    if (trap) {
      const float tone = sine_at(220.0f, t) * std::exp(-28.0f * m * t);
      const float a = lowpass(perc, 1, n, 0.22f);
      return finish(std::exp(-16.0f * m * t) * (n - a) * 0.85f + 0.45f * tone, t, 0.3f / m);
    }
    const float tone = (sine_at(250.0f, t) + 0.6f * sine_at(480.0f, t)) * std::exp(-30.0f * m * t);
    const float a = lowpass(perc, 1, n, 0.2f);
    const float gate = std::clamp((0.2f / m - t) / 0.01f, 0.0f, 1.0f);
    return finish(std::exp(-7.0f * m * t) * (n - a) * gate * 0.7f + 0.5f * tone, t, 0.25f / m);
  }
  if (pad == 3) return finish(clap(perc, n, t, trap ? 18.0f : 34.0f), t, 0.45f);
  if (is_tom(pad)) {
    const float base = TOM_BASE[pad];
    if (trap) {
      const float sp = drum_sine(perc, base * 0.8f * (1.0f + 0.7f * decay(22.0f, t)), dt);
      return finish(decay(4.0f, t) * sp + 0.2f * decay(200.0f, t) * n, t, 1.2f);
    }
    const float sp = drum_sine(perc, base * 1.6f * (1.0f + 0.15f * decay(40.0f, t)), dt);
    return finish(decay(14.0f, t) * sp + 0.3f * decay(250.0f, t) * n, t, 0.35f);
  }
  if (is_hat(pad)) {
    float r = hat_decay(pad);
    float x;
    if (trap) {
      r = r > 20.0f ? r * 1.8f : r * 1.3f;
      x = 0.55f * metal(t) + 0.35f * n;
    } else {
      x = 0.3f * metal(t) + 0.7f * n;
    }
    const float a = lowpass(perc, 1, x, 0.4f);
    return finish(std::exp(-r * t) * (x - a), t, hat_duration(pad));
  }
  if (pad == 23 && trap) {
    const float sp = drum_sine(perc, 45.0f + 70.0f * decay(30.0f, t), dt);
    return finish(std::tanh(decay(1.3f, t) * sp * 2.0f), t, 2.0f);
  }
  return drum_sample(trap, v.key, t, dt, v.noise_state, perc);
}

// From here to the end of the chunk recipes everything is compiled for AVX2 and FMA, the vector
// helpers included (see instrument_chunks.cpp: inlined from a baseline helper, GCC builds each
// broadcast lane by lane).
#if defined(__x86_64__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif
}  // namespace
}  // namespace quivertane
#include "engine/lanes.h"
namespace quivertane {
namespace {

// The end of a pad over a chunk: the last 10 ms' fade, and how many frames sound before it ends.
QUIVERTANE_LANES_INLINE lanes::f8 fade_out(lanes::f8 s, lanes::f8 t, float duration) {
  return s * lanes::min((duration - t) * 100.0f, lanes::splat(1.0f));
}
QUIVERTANE_LANES_INLINE size_t frames_before(const float* times, size_t n, float duration) {
  // The times step evenly, so both ends before the end put every frame before it.
  if (n > 0 && times[0] < duration && times[n - 1] < duration) return n;
  for (size_t i = 0; i < n; ++i)
    if (times[i] >= duration) return i;
  return n;
}

// --- The noise of a chunk, eight frames at a time ---

// One xorshift step is linear in the state's bits, so k steps are a fixed linear map M^k. Lane
// l starts 8 l steps ahead (a sum of the maps of the state's eight nibbles, from a table), and
// eight steps of all lanes then give the chunk's 64 values, the same numbers in the same order.
struct NoiseJumps {
  uint32_t lane[8][16][lanes::WIDTH];  // [nibble][value][lane]: M^(8 lane) of value << 4 nibble
};
constexpr uint32_t xorshift_step(uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}
constexpr NoiseJumps make_noise_jumps() {
  NoiseJumps j{};
  for (int c = 0; c < 8; ++c)
    for (uint32_t v = 0; v < 16; ++v) {
      uint32_t x = v << (4 * c);
      for (int l = 0; l < lanes::WIDTH; ++l) {
        j.lane[c][v][l] = x;
        for (int s = 0; s < lanes::WIDTH; ++s) x = xorshift_step(x);
      }
    }
  return j;
}
constexpr NoiseJumps NOISE_JUMPS = make_noise_jumps();

// out[0..n) = the next n values of next_noise_state, and the state after the n-th (out has
// room for VOICE_CHUNK values; n <= VOICE_CHUNK).
QUIVERTANE_LANES_INLINE void noise_chunk(uint32_t& state, size_t n, float* out) {
  static_assert(VOICE_CHUNK == 8 * lanes::WIDTH);
  typedef uint32_t u8 __attribute__((vector_size(32)));
  uint32_t x = state;
  if (x == 0) x = 0x12345678u;  // the generator's own restart, as next_noise_state does it
  u8 s = {};
  for (int c = 0; c < 8; ++c) {
    u8 part;
    std::memcpy(&part, NOISE_JUMPS.lane[c][(x >> (4 * c)) & 15u], sizeof part);
    s ^= part;
  }
  lanes::f8 rows[lanes::WIDTH];  // rows[i], lane l: the value of frame 8 l + i, as bits
  for (int i = 0; i < lanes::WIDTH; ++i) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    rows[i] = (lanes::f8)s;
  }
  lanes::transpose(rows);  // rows[g]: frames 8 g .. 8 g + 7
  alignas(32) uint32_t bits[VOICE_CHUNK];
  for (size_t g = 0; g < lanes::WIDTH; ++g) {
    const u8 b = (u8)rows[g];
    std::memcpy(bits + g * lanes::WIDTH, &b, sizeof b);
    // The unsigned value to a float in one rounding: both halves and their sum are exact
    // before it.
    const lanes::f8 hi = __builtin_convertvector((lanes::i8)(b >> 16), lanes::f8) * 65536.0f;
    const lanes::f8 lo = __builtin_convertvector((lanes::i8)(b & 0xFFFFu), lanes::f8);
    lanes::store(out + g * lanes::WIDTH, (hi + lo) * 4.656612873077393e-10f - 1.0f);
  }
  if (n > 0) state = bits[n - 1];
}

// --- The swept drum sines (kicks, Latin drums) a chunk at a time on the 8-lane path ---

// A pad whose sound is a swept sine plus noise: f(t) = base + sweep x e(sweep_rate).
// The toms: f(t) = base x (1 + sweep x e(sweep_rate)), e(tone_rate) x sine + noise_gain x
// e(noise_rate) x noise.
struct SweptDrum {
  enum Kind { Acoustic, Electronic, Trap, Reggaeton, Latin, Tom, TrapSub } kind;
  float base, sweep, sweep_rate, duration;
  float tone_rate = 0.0f, noise_rate = 0.0f, noise_gain = 0.0f;  // the toms'
};

bool swept_tom(const Voice& v, int pad, SweptDrum& d) {
  if (!is_tom(pad)) return false;
  const float base = TOM_BASE[pad];
  switch (v.instrument) {
    case DRUM_KIT: d = {SweptDrum::Tom, base, 0.7f, 22.0f, 0.7f, 7.0f, 200.0f, 0.2f}; return true;
    case KIT_808: case TRAP_KIT: d = {SweptDrum::Tom, base * 0.8f, 0.7f, 22.0f, 1.2f, 4.0f, 200.0f, 0.2f}; return true;
    case REGGAETON_KIT: d = {SweptDrum::Tom, base * 1.6f, 0.15f, 40.0f, 0.35f, 14.0f, 250.0f, 0.3f}; return true;
    default: return false;
  }
}

bool swept_drum(const Voice& v, SweptDrum& d) {
  const int pad = drum_pad(v.key);
  if (swept_tom(v, pad, d)) return true;
  switch (v.instrument) {
    case DRUM_KIT: if (pad != 0) return false; d = {SweptDrum::Acoustic, 50.0f, 110.0f, 35.0f, 0.45f}; return true;
    case KIT_808: if (pad != 0) return false; d = {SweptDrum::Electronic, 42.0f, 150.0f, 28.0f, 1.4f}; return true;
    case TRAP_KIT:
      if (pad == 23) {  // the long 808: tanh(e(1.3) x sine x 2), no noise
        d = {SweptDrum::TrapSub, 45.0f, 70.0f, 30.0f, 2.0f};
        return true;
      }
      if (pad != 0) return false;
      d = {SweptDrum::Trap, 48.0f, 120.0f, 45.0f, 0.7f};
      return true;
    case REGGAETON_KIT: if (pad != 0) return false; d = {SweptDrum::Reggaeton, 55.0f, 140.0f, 38.0f, 0.4f}; return true;
    case LATIN_PERCUSSION: {
      const LatinPad& p = LATIN[pad];
      if (p.family != Family::Drum) return false;
      d = {SweptDrum::Latin, 0.0f, 0.0f, 50.0f, p.duration};
      return true;
    }
    default: return false;
  }
}

// A swept drum's chunk up to its mix: the phase (sequential, each sum rounded as the formula's),
// the noise, and its decay rates, for either width of the mix below.
struct SweptChunk {
  alignas(64) float phase[VOICE_CHUNK], noise[VOICE_CHUNK];
  float tone_rate = 9.0f, noise_rate = 300.0f, extra_rate = 0.0f;  // the tone's, the burst's, the click's or overtone's
};
QUIVERTANE_LANES_INLINE void swept_drum_start(Voice& v, const SweptDrum& d, const LatinPad& latin, const float* times,
                                              size_t n, float dt, SweptChunk& c) {
  using lanes::f8;
  constexpr size_t GROUPS = VOICE_CHUNK / lanes::WIDTH;
  f8 t[GROUPS];
  const size_t groups = lanes::load_times(times, n, t);
  alignas(32) float step[VOICE_CHUNK];
  {
    const lanes::DecayRun<GROUPS> sweep(d.sweep_rate, t, groups, dt);
    for (size_t g = 0; g < groups; ++g) {
      const f8 f = d.kind == SweptDrum::Latin ? latin.a * (1.0f + 0.12f * sweep[g])
                   : d.kind == SweptDrum::Tom ? d.base * (1.0f + d.sweep * sweep[g])
                                              : d.base + d.sweep * sweep[g];
      lanes::store(step + g * lanes::WIDTH, TAU * f * dt);
    }
  }
  noise_chunk(v.noise_state, n, c.noise);
  // Its remainder by 2 pi is a subtraction here, exactly (the sum stays below 4 pi), and taken
  // seldom enough that a branch keeps it off the chain of additions.
  float p = v.percussion[0];
  for (size_t i = 0; i < n; ++i) {
    p = p + step[i];
    if (__builtin_expect(p >= TAU, 0)) p = p - TAU;
    c.phase[i] = p;
  }
  v.percussion[0] = p;
  switch (d.kind) {
    case SweptDrum::Acoustic: break;
    case SweptDrum::Electronic: c.tone_rate = 2.6f; break;
    case SweptDrum::Trap: c.tone_rate = 5.5f, c.noise_rate = 400.0f; break;
    case SweptDrum::Reggaeton: c.tone_rate = 11.0f, c.noise_rate = 400.0f, c.extra_rate = 20.0f; break;
    case SweptDrum::Latin: c.tone_rate = latin.k, c.extra_rate = 8.0f; break;
    case SweptDrum::Tom: c.tone_rate = d.tone_rate, c.noise_rate = d.noise_rate; break;
    case SweptDrum::TrapSub: c.tone_rate = 1.3f; break;
  }
}

namespace w8 {
using V = lanes::f8;
namespace M = ::quivertane::lanes;
#define QUIVERTANE_RECIPE_TARGET
#include "engine/swept_mix.inc"
#undef QUIVERTANE_RECIPE_TARGET
}  // namespace w8

QUIVERTANE_LANES_INLINE size_t swept_drum_chunk(Voice& v, const SweptDrum& d, const float* times, size_t n, float dt,
                                                float* out) {
  using lanes::f8;
  constexpr size_t GROUPS = VOICE_CHUNK / lanes::WIDTH;
  using Decays = lanes::DecayRun<GROUPS>;
  const LatinPad& latin = LATIN[drum_pad(v.key)];
  SweptChunk c;
  swept_drum_start(v, d, latin, times, n, dt, c);
  f8 t[GROUPS];
  const size_t groups = lanes::load_times(times, n, t);
  const Decays tone(c.tone_rate, t, groups, dt), burst(c.noise_rate, t, groups, dt);
  const Decays extra(c.extra_rate, t, c.extra_rate > 0.0f ? groups : 1, dt);
  for (size_t g = 0; g < groups; ++g) {
    const f8 ph = lanes::load(c.phase + g * lanes::WIDTH);
    const f8 nz = lanes::load(c.noise + g * lanes::WIDTH);
    f8 sp, cp;
    lanes::sincos(ph, sp, cp);
    const f8 s = w8::swept_mix(d, latin, tone[g], burst[g], extra[g], sp, cp, nz);
    lanes::store(out + g * lanes::WIDTH, fade_out(s, t[g], d.duration));
  }
  return frames_before(times, n, d.duration);
}

#if QUIVERTANE_VECTOR_RECIPES
namespace w16 {
using V = lanes::f16;
namespace M = ::quivertane::lanes16;
#define QUIVERTANE_RECIPE_TARGET QUIVERTANE_AVX512
#include "engine/swept_mix.inc"
#undef QUIVERTANE_RECIPE_TARGET
}  // namespace w16

// The same mix sixteen frames to a vector (AVX-512), every group of the chunk (its padding's
// times are there too).
QUIVERTANE_AVX512 __attribute__((noinline)) size_t swept_drum_chunk16(Voice& v, const SweptDrum& d, const float* times,
                                                                       size_t n, float dt, float* out) {
  using lanes::f16;
  constexpr size_t W = lanes::width_of<f16>, G = VOICE_CHUNK / W;
  using Decays = lanes16::DecayRun<G, f16>;
  const LatinPad& latin = LATIN[drum_pad(v.key)];
  SweptChunk c;
  swept_drum_start(v, d, latin, times, n, dt, c);
  f16 t[G];
  for (size_t g = 0; g < G; ++g) t[g] = lanes16::load_as<f16>(times + g * W);
  const Decays tone(c.tone_rate, t, G, dt), burst(c.noise_rate, t, G, dt);
  const Decays extra(c.extra_rate, t, c.extra_rate > 0.0f ? G : 1, dt);
  for (size_t g = 0; g < G; ++g) {
    const f16 ph = lanes16::load_as<f16>(c.phase + g * W);
    const f16 nz = lanes16::load_as<f16>(c.noise + g * W);
    f16 sp, cp;
    lanes16::sincos(ph, sp, cp);
    const f16 s = w16::swept_mix(d, latin, tone[g], burst[g], extra[g], sp, cp, nz);
    lanes16::store_as(out + g * W, s * lanes16::min((d.duration - t[g]) * 100.0f, lanes16::splat_as<f16>(1.0f)));
  }
  return frames_before(times, n, d.duration);
}
#endif

// --- The metallic hats and cymbals a chunk at a time on the 8-lane path (intrinsics beside
// the vectors, so only where the compiler accepts both in one function: not clang) ---
#if QUIVERTANE_VECTOR_RECIPES

// x = metal x metal(t) + noise x n through a one-pole high-pass (x less its low-pass at
// `coefficient`), times e(rate) and `gain`.
// The cowbell: x = the sum of two square waves, and its low-pass itself is the sound.
struct MetalDrum {
  float metal, noise, coefficient, rate, gain, duration;
  bool second_noise;  // the Trap and Reggaeton kits draw a noise value before a standard pad draws its own
  bool cowbell = false;
};

float cymbal_rate(int pad) { return pad == 13 ? 1.6f : pad == 16 ? 2.2f : pad == 19 ? 5.0f : 1.3f; }
bool is_cymbal(int pad) { return pad == 13 || pad == 16 || pad == 19 || pad == 21; }

bool metal_drum(const Voice& v, MetalDrum& m) {
  const int pad = drum_pad(v.key);
  const bool standard = v.instrument == DRUM_KIT || v.instrument == KIT_808;
  const bool own = v.instrument == TRAP_KIT || v.instrument == REGGAETON_KIT;
  const bool electronic = v.instrument == KIT_808 || v.instrument == TRAP_KIT;
  if (!standard && !own) return false;
  if (is_cymbal(pad)) {
    m = {0.4f, 0.8f, 0.3f, cymbal_rate(pad), 0.8f, standard_duration(electronic, pad), own};
    return true;
  }
  if (pad == 20) {
    m = {1.0f, 0.0f, 0.3f, electronic ? 9.0f : 12.0f, 0.5f, standard_duration(electronic, pad), own, true};
    return true;
  }
  if (!is_hat(pad)) return false;
  if (standard) {
    m = {0.7f, electronic ? 0.15f : 0.5f, 0.35f, hat_decay(pad), 1.0f, hat_duration(pad), false};
  } else {
    float r = hat_decay(pad);
    if (electronic) r = r > 20.0f ? r * 1.8f : r * 1.3f;
    m = {electronic ? 0.55f : 0.3f, electronic ? 0.35f : 0.7f, 0.4f, r, 1.0f, hat_duration(pad), false};
  }
  return true;
}

// The sign (1, or -1 for 0 and below) of sin x for four floats: x reduced by multiples of pi in
// double with pi in two parts, exact enough that the sign is always the true one, as the
// library's sine gives it.
QUIVERTANE_AVX2 QUIVERTANE_LANES_INLINE __m128 sine_signs(__m128 x, bool zero_positive = false) {
  const __m256d d = _mm256_cvtps_pd(x);
  const __m256d k = _mm256_round_pd(_mm256_mul_pd(d, _mm256_set1_pd(0.31830988618379067154)),
                                    _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  const __m256d r = _mm256_fnmadd_pd(k, _mm256_set1_pd(1.2246467991473532e-16),
                                     _mm256_fnmadd_pd(k, _mm256_set1_pd(3.141592653589793116), d));
  // sin x = (-1)^k sin r with |r| <= pi / 2.
  const __m256i odd = _mm256_slli_epi64(_mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(k)), 63);
  const __m256d s = _mm256_xor_pd(r, _mm256_castsi256_pd(odd));
  // sin 0 = +0: -1 as a sign, +1 by its sign bit.
  const __m256d positive = zero_positive ? _mm256_cmp_pd(s, _mm256_setzero_pd(), _CMP_GE_OQ)
                                         : _mm256_cmp_pd(s, _mm256_setzero_pd(), _CMP_GT_OQ);
  return _mm256_cvtpd_ps(_mm256_blendv_pd(_mm256_set1_pd(-1.0), _mm256_set1_pd(1.0), positive));
}

// The Latin kit's metal, noise and click pads (its drums are swept).
QUIVERTANE_AVX2 size_t latin_chunk_avx2(Voice& v, const LatinPad& pad, const float* times, size_t n, float dt,
                                        float* out) {
  using lanes::f8;
  constexpr size_t GROUPS = VOICE_CHUNK / lanes::WIDTH;
  f8 t[GROUPS];
  const size_t groups = lanes::load_times(times, n, t);
  alignas(32) float noise[VOICE_CHUNK];
  float a = v.percussion[1];
  for (size_t i = 0; i < n; ++i) {
    const float x = next_noise_state(v.noise_state);
    if (pad.family == Family::Noise) {
      a = a + (x - a) * pad.a;
      noise[i] = x - a;
    } else {
      noise[i] = x;
    }
  }
  if (pad.family == Family::Noise) v.percussion[1] = a;
  const lanes::DecayRun<GROUPS> e(pad.k, t, groups, dt);
  const lanes::DecayRun<GROUPS> click(600.0f, t, pad.family == Family::Click ? groups : 1, dt);
  for (size_t g = 0; g < groups; ++g) {
    const f8 x = lanes::load(noise + g * lanes::WIDTH);
    f8 s;
    switch (pad.family) {
      case Family::Metal: s = 0.6f * e[g] * (lanes::sin(pad.a * t[g]) + 0.7f * lanes::sin(pad.b * t[g])); break;
      case Family::Noise: {
        f8 y = x;
        if (pad.b > 0.0f) {
          const __m256 arg = (TAU * pad.b) * t[g];
          const f8 q = _mm256_set_m128(sine_signs(_mm256_extractf128_ps(arg, 1), true),
                                       sine_signs(_mm256_castps256_ps128(arg), true));
          y = y * (0.6f + 0.4f * q);
        }
        s = 0.7f * e[g] * lanes::min(t[g] / pad.c, lanes::splat(1.0f)) * y;
        break;
      }
      default: s = 0.8f * e[g] * lanes::sin((TAU * pad.a) * t[g]) + 0.15f * click[g] * x; break;
    }
    lanes::store(out + g * lanes::WIDTH, fade_out(s, t[g], pad.duration));
  }
  return frames_before(times, n, pad.duration);
}

QUIVERTANE_AVX2 size_t metal_drum_chunk_avx2(Voice& v, const MetalDrum& m, const float* times, size_t n, float dt,
                                             float* out) {
  using lanes::f8;
  constexpr size_t GROUPS = VOICE_CHUNK / lanes::WIDTH;
  f8 t[GROUPS];
  const size_t groups = lanes::load_times(times, n, t);
  alignas(32) float noise[VOICE_CHUNK], x[VOICE_CHUNK], low[VOICE_CHUNK];
  for (size_t i = 0; i < n; ++i) {
    if (m.second_noise) next_noise_state(v.noise_state);
    noise[i] = next_noise_state(v.noise_state);
  }
  // Six square waves at inharmonic pitches (two for the cowbell), summed in the formula's order.
  const SineSet& set = m.cowbell ? COWBELL : METAL;
  const int count = m.cowbell ? 2 : 6;
  for (size_t g = 0; g < groups; ++g) {
    f8 sum = lanes::splat(0.0f);
    for (int j = 0; j < count; ++j) {
      const __m256 arg = set.omega[j] * t[g];
      sum += _mm256_set_m128(sine_signs(_mm256_extractf128_ps(arg, 1)), sine_signs(_mm256_castps256_ps128(arg)));
    }
    if (!m.cowbell) sum = sum / 6.0f;
    lanes::store(x + g * lanes::WIDTH, m.metal * sum + m.noise * lanes::load(noise + g * lanes::WIDTH));
  }
  float p = v.percussion[1];
  for (size_t i = 0; i < n; ++i) low[i] = p = p + (x[i] - p) * m.coefficient;
  v.percussion[1] = p;
  const lanes::DecayRun<GROUPS> e(m.rate, t, groups, dt);
  for (size_t g = 0; g < groups; ++g) {
    const f8 lows = lanes::load(low + g * lanes::WIDTH);
    const f8 s = m.cowbell ? lows * m.gain * e[g] : e[g] * (lanes::load(x + g * lanes::WIDTH) - lows) * m.gain;
    lanes::store(out + g * lanes::WIDTH, fade_out(s, t[g], m.duration));
  }
  return frames_before(times, n, m.duration);
}
#endif

// --- The snares a chunk at a time on the 8-lane path ---

// (e(noise_rate) x (n - low-pass of n) x gate) x noise_gain + tone_gain x tone, with
// tone = (sin at hz1 + weight2 x sin at hz2) x e(tone_rate); gate = clamp((gate_end - t) / 0.01,
// 0, 1) where gate_end > 0, else 1.
struct SnareDrum {
  float hz1, hz2, weight2, tone_rate, coefficient, noise_rate, gate_end, noise_gain, tone_gain, duration;
};

bool snare_drum(const Voice& v, SnareDrum& d) {
  const int pad = drum_pad(v.key);
  if (pad != 2 && pad != 4) return false;
  switch (v.instrument) {
    case DRUM_KIT: case KIT_808: {
      const float m = pad == 2 ? 1.0f : 1.4f;
      const float k = v.instrument == KIT_808 ? 14.0f : 17.0f;
      d = {185.0f, 330.0f, 0.6f, 24.0f * m, 0.25f, k * m, 0.0f, 0.75f, 0.55f, pad == 2 ? 0.35f : 0.22f};
      return true;
    }
    case TRAP_KIT: {
      const float m = pad == 2 ? 1.0f : 1.5f;
      d = {220.0f, 0.0f, 0.0f, 28.0f * m, 0.22f, 16.0f * m, 0.0f, 0.85f, 0.45f, 0.3f / m};
      return true;
    }
    case REGGAETON_KIT: {
      const float m = pad == 2 ? 1.0f : 1.5f;
      d = {250.0f, 480.0f, 0.6f, 30.0f * m, 0.2f, 7.0f * m, 0.2f / m, 0.7f, 0.5f, 0.25f / m};
      return true;
    }
    default: return false;
  }
}

QUIVERTANE_LANES_INLINE size_t snare_drum_chunk(Voice& v, const SnareDrum& d, const float* times, size_t n, float dt,
                                                float* out) {
  using lanes::f8;
  constexpr size_t GROUPS = VOICE_CHUNK / lanes::WIDTH;
  f8 t[GROUPS];
  const size_t groups = lanes::load_times(times, n, t);
  alignas(32) float noise[VOICE_CHUNK], low[VOICE_CHUNK];
  float a = v.percussion[1];
  for (size_t i = 0; i < n; ++i) {
    const float x = noise[i] = next_noise_state(v.noise_state);
    low[i] = a = a + (x - a) * d.coefficient;
  }
  v.percussion[1] = a;
  const lanes::DecayRun<GROUPS> tone_decay(d.tone_rate, t, groups, dt), noise_decay(d.noise_rate, t, groups, dt);
  for (size_t g = 0; g < groups; ++g) {
    f8 tone = lanes::sin((TAU * d.hz1) * t[g]);
    if (d.weight2 != 0.0f) tone = tone + d.weight2 * lanes::sin((TAU * d.hz2) * t[g]);
    tone = tone * tone_decay[g];
    f8 hiss = noise_decay[g] * (lanes::load(noise + g * lanes::WIDTH) - lanes::load(low + g * lanes::WIDTH));
    if (d.gate_end > 0.0f)
      hiss = hiss * lanes::min(lanes::max((d.gate_end - t[g]) / 0.01f, lanes::splat(0.0f)), lanes::splat(1.0f));
    const f8 s = hiss * d.noise_gain + d.tone_gain * tone;
    lanes::store(out + g * lanes::WIDTH, fade_out(s, t[g], d.duration));
  }
  return frames_before(times, n, d.duration);
}

// --- The claps a chunk at a time on the 8-lane path: the tail rate, or 0 for no clap ---

float clap_tail(const Voice& v) {
  if (drum_pad(v.key) != 3) return 0.0f;
  switch (v.instrument) {
    case DRUM_KIT: return 26.0f;
    case KIT_808: case TRAP_KIT: return 18.0f;
    case REGGAETON_KIT: return 34.0f;
    default: return 0.0f;
  }
}

QUIVERTANE_LANES_INLINE size_t clap_chunk(Voice& v, float tail, const float* times, size_t n, float* out) {
  using lanes::f8;
  constexpr size_t GROUPS = VOICE_CHUNK / lanes::WIDTH;
  constexpr float DURATION = 0.45f;
  const size_t groups = lanes::groups_of(n);
  alignas(32) float band[VOICE_CHUNK];
  float a = v.percussion[1], b = v.percussion[2];
  for (size_t i = 0; i < n; ++i) {
    const float x = next_noise_state(v.noise_state);
    a = a + (x - a) * 0.45f;
    b = b + (x - b) * 0.08f;
    band[i] = a - b;
  }
  v.percussion[1] = a, v.percussion[2] = b;
  static_assert(GROUPS * lanes::WIDTH == VOICE_CHUNK);
  for (size_t g = 0; g < groups; ++g) {
    const f8 t = lanes::load(times + g * lanes::WIDTH);
    const f8 zero = lanes::splat(0.0f);
    // Three bursts 11 ms apart and the tail, each from its own start.
    f8 e = lanes::select(t >= 0.0f, lanes::exp(-160.0f * t), zero);
    e = lanes::select(t >= 0.011f, e + lanes::exp(-160.0f * (t - 0.011f)), e);
    e = lanes::select(t >= 0.022f, e + lanes::exp(-160.0f * (t - 0.022f)), e);
    e = lanes::select(t >= 0.033f, e + 1.2f * lanes::exp(-tail * (t - 0.033f)), e);
    const f8 s = lanes::load(band + g * lanes::WIDTH) * 3.0f * e * 0.5f;
    lanes::store(out + g * lanes::WIDTH, fade_out(s, t, DURATION));
  }
  return frames_before(times, n, DURATION);
}

// --- The rides a chunk at a time on the 8-lane path ---

struct RideDrum {
  const SineSet* bell;
  float rate;
  bool second_noise;  // as for the metallic pads
};

bool ride_drum(const Voice& v, RideDrum& d) {
  const int pad = drum_pad(v.key);
  if (pad != 15 && pad != 17 && pad != 23) return false;
  const bool own = v.instrument == TRAP_KIT || v.instrument == REGGAETON_KIT;
  if (!own && v.instrument != DRUM_KIT && v.instrument != KIT_808) return false;
  if (pad == 23 && v.instrument == TRAP_KIT) return false;  // the Trap kit's own long 808
  d = {pad == 17 ? &RIDE_780 : &RIDE_520, pad == 17 ? 2.5f : 3.5f, own};
  return true;
}

QUIVERTANE_LANES_INLINE size_t ride_chunk(Voice& v, const RideDrum& d, const float* times, size_t n, float dt,
                                          float* out) {
  using lanes::f8;
  constexpr size_t GROUPS = VOICE_CHUNK / lanes::WIDTH;
  constexpr float DURATION = 1.6f;
  f8 t[GROUPS];
  const size_t groups = lanes::load_times(times, n, t);
  alignas(32) float hiss[VOICE_CHUNK];
  float a = v.percussion[1];
  for (size_t i = 0; i < n; ++i) {
    if (d.second_noise) next_noise_state(v.noise_state);
    const float x = next_noise_state(v.noise_state);
    a = a + (x - a) * 0.3f;
    hiss[i] = x - a;
  }
  v.percussion[1] = a;
  const lanes::DecayRun<GROUPS> ring(d.rate, t, groups, dt), burst(90.0f, t, groups, dt);
  const float* w = d.bell->omega;
  for (size_t g = 0; g < groups; ++g) {
    const f8 bell = lanes::sin(w[0] * t[g]) + lanes::sin(w[1] * t[g]) / 1.59f + lanes::sin(w[2] * t[g]) / 2.14f +
                    lanes::sin(w[3] * t[g]) / 2.65f + lanes::sin(w[4] * t[g]) / 3.2f;
    const f8 s = 0.35f * bell * ring[g] + 0.5f * burst[g] * lanes::load(hiss + g * lanes::WIDTH);
    lanes::store(out + g * lanes::WIDTH, fade_out(s, t[g], DURATION));
  }
  return frames_before(times, n, DURATION);
}

// --- Rims (pad 1) and the short noise pads (18, 22) a chunk at a time on the 8-lane path ---

// Rim: e(rate) x (noise_gain x n + tone_gain x (sin at hz1 + weight2 x sin at hz2)).
// Noise pad (hz1 = 0): e(rate) x min(t / 0.008, 1) x (n - its low-pass at 0.2) x 0.6.
struct ShortDrum {
  float rate, noise_gain, tone_gain, hz1, hz2, weight2, duration;
  bool second_noise;
};

bool short_drum(const Voice& v, ShortDrum& d) {
  const int pad = drum_pad(v.key);
  const bool own = v.instrument == TRAP_KIT || v.instrument == REGGAETON_KIT;
  if (!own && v.instrument != DRUM_KIT && v.instrument != KIT_808) return false;
  if (pad == 1) {
    if (own)
      d = {v.instrument == TRAP_KIT ? 140.0f : 90.0f, 0.3f, 0.55f, 480.0f, 1250.0f, 0.7f, 0.12f, false};
    else
      d = {110.0f, 0.4f, 0.6f, 440.0f, 1800.0f, 0.6f, 0.1f, false};
    return true;
  }
  if (pad == 18 || pad == 22) {
    d = {pad == 18 ? 18.0f : 30.0f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f, 0.3f, own};
    return true;
  }
  return false;
}

QUIVERTANE_LANES_INLINE size_t short_drum_chunk(Voice& v, const ShortDrum& d, const float* times, size_t n, float dt,
                                                float* out) {
  using lanes::f8;
  constexpr size_t GROUPS = VOICE_CHUNK / lanes::WIDTH;
  const bool rim = d.hz1 > 0.0f;
  f8 t[GROUPS];
  const size_t groups = lanes::load_times(times, n, t);
  alignas(32) float noise[VOICE_CHUNK];
  float a = v.percussion[1];
  for (size_t i = 0; i < n; ++i) {
    if (d.second_noise) next_noise_state(v.noise_state);
    const float x = next_noise_state(v.noise_state);
    if (rim) {
      noise[i] = x;
    } else {
      a = a + (x - a) * 0.2f;
      noise[i] = x - a;
    }
  }
  if (!rim) v.percussion[1] = a;
  const lanes::DecayRun<GROUPS> e(d.rate, t, groups, dt);
  for (size_t g = 0; g < groups; ++g) {
    const f8 x = lanes::load(noise + g * lanes::WIDTH);
    f8 s;
    if (rim) {
      const f8 tone = lanes::sin((TAU * d.hz1) * t[g]) + d.weight2 * lanes::sin((TAU * d.hz2) * t[g]);
      s = e[g] * (d.noise_gain * x + d.tone_gain * tone);
    } else {
      s = e[g] * lanes::min(t[g] / 0.008f, lanes::splat(1.0f)) * x * d.noise_gain;
    }
    lanes::store(out + g * lanes::WIDTH, fade_out(s, t[g], d.duration));
  }
  return frames_before(times, n, d.duration);
}

#if defined(__x86_64__)
QUIVERTANE_AVX2 size_t short_drum_chunk_avx2(Voice& v, const ShortDrum& d, const float* t, size_t n, float dt,
                                             float* out) {
  return short_drum_chunk(v, d, t, n, dt, out);
}

QUIVERTANE_AVX2 size_t ride_chunk_avx2(Voice& v, const RideDrum& d, const float* t, size_t n, float dt, float* out) {
  return ride_chunk(v, d, t, n, dt, out);
}

QUIVERTANE_AVX2 size_t clap_chunk_avx2(Voice& v, float tail, const float* t, size_t n, float* out) {
  return clap_chunk(v, tail, t, n, out);
}

QUIVERTANE_AVX2 size_t snare_drum_chunk_avx2(Voice& v, const SnareDrum& d, const float* t, size_t n, float dt,
                                             float* out) {
  return snare_drum_chunk(v, d, t, n, dt, out);
}

QUIVERTANE_AVX2 size_t swept_drum_chunk_avx2(Voice& v, const SweptDrum& d, const float* t, size_t n, float dt,
                                             float* out) {
#if QUIVERTANE_VECTOR_RECIPES
  if (wide_vector_math_active()) return swept_drum_chunk16(v, d, t, n, dt, out);
#endif
  return swept_drum_chunk(v, d, t, n, dt, out);
}
#endif

}  // namespace

#if defined(__x86_64__) && !defined(__clang__)
#pragma GCC pop_options
#endif

float drum_pad_duration(InstrumentId kit, int pad) {
  pad = ((pad % 24) + 24) % 24;
  if (kit == LATIN_PERCUSSION) return LATIN[pad].duration;
  const bool trap = kit == TRAP_KIT;
  if (kit == TRAP_KIT || kit == REGGAETON_KIT) {
    switch (pad) {
      case 0: return trap ? 0.7f : 0.4f;
      case 1: return 0.12f;
      case 2: return trap ? 0.3f : 0.25f;
      case 4: return trap ? 0.3f / 1.5f : 0.25f / 1.5f;
      case 3: return 0.45f;
      case 23: return trap ? 2.0f : 1.6f;
      default:
        if (is_tom(pad)) return trap ? 1.2f : 0.35f;
        if (is_hat(pad)) return hat_duration(pad);
        return standard_duration(trap, pad);
    }
  }
  return standard_duration(kit == KIT_808, pad);
}

DrumFrame drum_sample(bool electronic, uint8_t key, float t, float dt, uint32_t& noise_state,
                      std::array<float, 3>& perc) {
  const float n = next_noise_state(noise_state);
  const int pad = drum_pad(key);
  const float duration = standard_duration(electronic, pad);
  float s = 0.0f;
  switch (pad) {
    case 0:
      if (electronic) {
        const float sp = drum_sine(perc, 42.0f + 150.0f * decay(28.0f, t), dt);
        s = std::tanh((decay(2.6f, t) * sp + 0.1f * decay(300.0f, t) * n) * 1.6f);
      } else {
        const float sp = drum_sine(perc, 50.0f + 110.0f * decay(35.0f, t), dt);
        s = decay(9.0f, t) * sp + 0.35f * decay(300.0f, t) * n;
      }
      break;
    case 1:
      s = decay(110.0f, t) * (0.4f * n + 0.6f * (sine_at(440.0f, t) + 0.6f * sine_at(1800.0f, t)));
      break;
    case 2: case 4: {
      const float m = pad == 2 ? 1.0f : 1.4f;
      const float tone = (sine_at(185.0f, t) + 0.6f * sine_at(330.0f, t)) * std::exp(-24.0f * m * t);
      const float a = lowpass(perc, 1, n, 0.25f);
      const float k = electronic ? 14.0f : 17.0f;
      s = std::exp(-k * m * t) * (n - a) * 0.75f + 0.55f * tone;
      break;
    }
    case 3: s = clap(perc, n, t, electronic ? 18.0f : 26.0f); break;
    case 6: case 8: case 10: {
      const float x = 0.7f * metal(t) + (electronic ? 0.15f : 0.5f) * n;
      const float a = lowpass(perc, 1, x, 0.35f);
      s = std::exp(-hat_decay(pad) * t) * (x - a);
      break;
    }
    case 13: case 16: case 19: case 21: {
      const float r = pad == 13 ? 1.6f : pad == 16 ? 2.2f : pad == 19 ? 5.0f : 1.3f;
      const float x = 0.8f * n + 0.4f * metal(t);
      const float a = lowpass(perc, 1, x, 0.3f);
      s = std::exp(-r * t) * (x - a) * 0.8f;
      break;
    }
    case 15: case 17: case 23: {
      const float r = pad == 17 ? 2.5f : 3.5f;
      float b[8];
      sines8((pad == 17 ? RIDE_780 : RIDE_520).omega, t, b);
      const float bell = b[0] + b[1] / 1.59f + b[2] / 2.14f + b[3] / 2.65f + b[4] / 3.2f;
      const float a = lowpass(perc, 1, n, 0.3f);
      s = 0.35f * bell * std::exp(-r * t) + 0.5f * decay(90.0f, t) * (n - a);
      break;
    }
    case 18: case 22: {
      const float r = pad == 18 ? 18.0f : 30.0f;
      const float a = lowpass(perc, 1, n, 0.2f);
      s = std::exp(-r * t) * std::fminf(t / 0.008f, 1.0f) * (n - a) * 0.6f;
      break;
    }
    case 20: {
      float c[8];
      sines8(COWBELL.omega, t, c);
      const float x = sign(c[0]) + sign(c[1]);
      const float a = lowpass(perc, 1, x, 0.3f);
      s = a * 0.5f * std::exp(-(electronic ? 9.0f : 12.0f) * t);
      break;
    }
    default: {  // toms
      float base = TOM_BASE[pad];
      if (electronic) base = base * 0.8f;
      const float sp = drum_sine(perc, base * (1.0f + 0.7f * decay(22.0f, t)), dt);
      s = decay(electronic ? 4.0f : 7.0f, t) * sp + 0.2f * decay(200.0f, t) * n;
      break;
    }
  }
  return finish(s, t, duration);
}

DrumFrame kit_sample(Voice& v, float t, float dt) {
  switch (v.instrument) {
    case DRUM_KIT: return drum_sample(false, v.key, t, dt, v.noise_state, v.percussion);
    case KIT_808: return drum_sample(true, v.key, t, dt, v.noise_state, v.percussion);
    case TRAP_KIT: case REGGAETON_KIT: return trap_or_reggaeton(v, next_noise(v), t, dt);
    case LATIN_PERCUSSION: return latin_sample(v, next_noise(v), t, dt);
    default: return {false, 0.0f};
  }
}

}  // namespace quivertane

namespace quivertane {

size_t kit_chunk(Voice& v, const float* t, size_t n, float dt, float* out, bool& done) {
  done = false;
#if defined(__x86_64__)
  SweptDrum d;
  if (swept_drum(v, d)) {
    done = true;
    return swept_drum_chunk_avx2(v, d, t, n, dt, out);
  }
  ShortDrum short_pad;
  if (short_drum(v, short_pad)) {
    done = true;
    return short_drum_chunk_avx2(v, short_pad, t, n, dt, out);
  }
  RideDrum ride;
  if (ride_drum(v, ride)) {
    done = true;
    return ride_chunk_avx2(v, ride, t, n, dt, out);
  }
  if (const float tail = clap_tail(v); tail > 0.0f) {
    done = true;
    return clap_chunk_avx2(v, tail, t, n, out);
  }
  SnareDrum snare;
  if (snare_drum(v, snare)) {
    done = true;
    return snare_drum_chunk_avx2(v, snare, t, n, dt, out);
  }
#if QUIVERTANE_VECTOR_RECIPES
  if (v.instrument == LATIN_PERCUSSION) {  // its drums went to the swept chunk above
    done = true;
    return latin_chunk_avx2(v, LATIN[drum_pad(v.key)], t, n, dt, out);
  }
  MetalDrum m;
  if (metal_drum(v, m)) {
    done = true;
    return metal_drum_chunk_avx2(v, m, t, n, dt, out);
  }
#endif
  return 0;
#else
  (void)v, (void)t, (void)n, (void)dt, (void)out;
  return 0;
#endif
}

}  // namespace quivertane
