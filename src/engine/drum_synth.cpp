// The five drum kits frame by frame: each pad's sound (drum_pad_map.h) as its formula, one
// noise value drawn a frame (two for a pad handed on to drum_sample).
#include <algorithm>
#include <cmath>

#include "engine/drum_pad_map.h"
#include "engine/synth_recipes.h"
#include "engine/vector_math.h"
#include "model/numeric.h"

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

// The kits' formulas (drum_lanes.inc) a frame at a time.
namespace plain {
using V = float;
namespace M {
inline float sin(float x) { return std::sin(x); }
inline float tanh(float x) { return std::tanh(x); }
inline float min(float a, float b) { return std::fminf(a, b); }
inline float exp(float x) { return std::exp(x); }
inline float select(bool mask, float a, float b) { return mask ? a : b; }
template <class>
float splat(float x) {
  return x;
}
}  // namespace M
#define QUIVERTANE_PLAIN_DRUMS 1
#define QUIVERTANE_RECIPE_TARGET
#define QUIVERTANE_LANES_INLINE inline
#include "engine/drum_lanes.inc"
#undef QUIVERTANE_LANES_INLINE
#undef QUIVERTANE_RECIPE_TARGET
#undef QUIVERTANE_PLAIN_DRUMS
}  // namespace plain

float clap(std::array<float, 3>& perc, float n, float t, float tail) {
  const float a = lowpass(perc, 1, n, CLAP_BAND_COEFFICIENTS[0]);
  const float b = lowpass(perc, 2, n, CLAP_BAND_COEFFICIENTS[1]);
  return plain::clap_mix(a - b, t, tail);
}

float swept_sample(const SweptDrum& d, std::array<float, 3>& perc, float n, float t, float dt) {
  const float f = d.proportional ? d.base * (1.0f + d.sweep * decay(d.sweep_rate, t))
                                 : d.base + d.sweep * decay(d.sweep_rate, t);
  const float sp = drum_sine(perc, f, dt);
  // Each decay, and sin 2 ph, taken only where the drum's kind reads it.
  struct Parts {
    const SweptDrum& d;
    float t, phase;
    float tone() const { return decay(d.tone_rate, t); }
    float burst() const { return decay(d.noise_rate, t); }
    float extra() const { return decay(d.extra_rate, t); }
    float sine2() const { return std::sin(2.0f * phase); }
  };
  return plain::swept_mix(d, Parts{d, t, perc[0]}, sp, n);
}

float snare_sample(const SnareDrum& d, std::array<float, 3>& perc, float n, float t) {
  const float a = lowpass(perc, 1, n, d.coefficient);
  return plain::snare_mix(d, t, std::exp(-d.tone_rate * t), std::exp(-d.noise_rate * t), n - a);
}

float short_sample(const ShortDrum& d, std::array<float, 3>& perc, float n, float t) {
  if (d.hz1 > 0.0f) return plain::short_mix(d, t, decay(d.rate, t), n);
  const float a = lowpass(perc, 1, n, SHAKER_HISS_COEFFICIENT);
  return plain::short_mix(d, t, std::exp(-d.rate * t), n - a);
}

float ride_sample(const RideDrum& d, std::array<float, 3>& perc, float n, float t) {
  float b[8];
  sines8(d.bell->omega, t, b);
  float s[RIDE_BELL_SINES];
  for (int k = 0; k < RIDE_BELL_SINES; ++k) s[k] = b[k];
  const float a = lowpass(perc, 1, n, RIDE_HISS_COEFFICIENT);
  return plain::ride_mix(s, std::exp(-d.rate * t), decay(RIDE_BURST_RATE, t), n - a);
}

float metal_sample(const MetalDrum& d, std::array<float, 3>& perc, float n, float t) {
  float c[8];
  sines8(d.cowbell ? COWBELL_SQUARES.omega : METAL.omega, t, c);
  const float signs = d.cowbell ? sign(c[0]) + sign(c[1])
                                : sign(c[0]) + sign(c[1]) + sign(c[2]) + sign(c[3]) + sign(c[4]) + sign(c[5]);
  const float x = plain::metal_input(d, signs, n);
  const float a = lowpass(perc, 1, x, d.coefficient);
  return plain::metal_mix(d, x, a, std::exp(-d.rate * t));
}

float latin_sample(const LatinPad& pad, std::array<float, 3>& perc, float n, float t) {
  if (pad.family == LatinPad::Drum) return 0.0f;  // the drums are swept
  float x = n;
  if (pad.family == LatinPad::Noise) x = n - lowpass(perc, 1, n, pad.a);
  const float click = pad.family == LatinPad::Click ? decay(LATIN_CLICK_RATE, t) : 0.0f;
  return plain::latin_mix(pad, t, decay(pad.k, t), click, x,
                          [&](float hz) { return std::signbit(sine_at(hz, t)) ? -1.0f : 1.0f; });
}

// The frame of a pad from this frame's noise value n; alive false once its duration is reached,
// a linear fade over its last 10 ms before that.
DrumFrame pad_frame(const PadSound& p, std::array<float, 3>& perc, float n, float t, float dt) {
  float s = 0.0f;
  switch (p.kind) {
    case PadSound::Swept: s = swept_sample(p.swept, perc, n, t, dt); break;
    case PadSound::Snare: s = snare_sample(p.snare, perc, n, t); break;
    case PadSound::Clap: s = clap(perc, n, t, p.clap_tail); break;
    case PadSound::Short: s = short_sample(p.short_drum, perc, n, t); break;
    case PadSound::Ride: s = ride_sample(p.ride, perc, n, t); break;
    case PadSound::Metal: s = metal_sample(p.metal, perc, n, t); break;
    case PadSound::Latin: s = latin_sample(p.latin, perc, n, t); break;
    case PadSound::None: return {false, 0.0f};
  }
  if (t >= p.duration) return {false, 0.0f};
  return {true, plain::fade_out(s, t, p.duration)};
}

}  // namespace

DrumFrame drum_sample(bool electronic, uint8_t key, float t, float dt, uint32_t& noise_state,
                      std::array<float, 3>& perc) {
  const float n = next_noise_state(noise_state);
  return pad_frame(pad_sound(electronic ? KIT_808 : DRUM_KIT, drum_pad(key)), perc, n, t, dt);
}

DrumFrame kit_sample(Voice& v, float t, float dt) {
  if (v.instrument == DRUM_KIT || v.instrument == KIT_808)
    return drum_sample(v.instrument == KIT_808, v.key, t, dt, v.noise_state, v.percussion);
  const PadSound& p = pad_sound(v.instrument, drum_pad(v.key));
  if (p.kind == PadSound::None) return {false, 0.0f};
  const float n = next_noise(v);  // the kit's own draw, before it chooses the pad
  if (p.handed_on) return drum_sample(v.instrument == TRAP_KIT, v.key, t, dt, v.noise_state, v.percussion);
  return pad_frame(p, v.percussion, n, t, dt);
}

}  // namespace quivertane
