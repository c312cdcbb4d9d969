#pragma once
// What each pad of each kit sounds like: the family of its sound with that sound's constants and
// the pad's length, written once for both ways a kit voice is rendered (frame by frame in
// drum_synth.cpp, a chunk at a time in drum_chunks.cpp).
#include "model/drum_pads.h"
#include "model/instruments.h"
#include "model/numeric.h"

namespace quivertane {

// Fixed-pitch sines of one frame, taken eight at a time; each entry is 2 pi x h, the constant a
// sine at h Hz multiplies t by.
struct SineSet {
  float omega[8];
};
// The metallic tone's six inharmonic squares, the cowbell's two, and the rides' bells.
inline constexpr SineSet METAL = {{TWO_PI_F * 205.3f, TWO_PI_F * 304.4f, TWO_PI_F * 369.6f, TWO_PI_F * 522.7f,
                                   TWO_PI_F * 540.0f, TWO_PI_F * 800.0f, 0, 0}};
inline constexpr SineSet COWBELL_SQUARES = {{TWO_PI_F * 540.0f, TWO_PI_F * 800.0f, 0, 0, 0, 0, 0, 0}};
// The rides' bells: five sines at these ratios to the bell's pitch, each divided by its ratio
// in the sum; the hiss beside it is the noise less its low-pass at RIDE_HISS_COEFFICIENT, in a
// burst at RIDE_BURST_RATE.
inline constexpr int RIDE_BELL_SINES = 5;
inline constexpr float RIDE_RATIOS[RIDE_BELL_SINES] = {1.0f, 1.59f, 2.14f, 2.65f, 3.2f};
inline constexpr float RIDE_HISS_COEFFICIENT = 0.3f, RIDE_BURST_RATE = 90.0f;
// The shakers' hiss is their noise less its low-pass at this coefficient; the Latin click's
// noise comes in a burst at this rate.
inline constexpr float SHAKER_HISS_COEFFICIENT = 0.2f, LATIN_CLICK_RATE = 600.0f;
// A clap's band is its noise's low-pass at the first coefficient less that at the second.
inline constexpr float CLAP_BAND_COEFFICIENTS[2] = {0.45f, 0.08f};
constexpr SineSet ride_set(float f) {
  SineSet s{};
  for (int k = 0; k < RIDE_BELL_SINES; ++k) s.omega[k] = TWO_PI_F * (RIDE_RATIOS[k] * f);
  return s;
}
inline constexpr SineSet RIDE_520 = ride_set(520.0f), RIDE_780 = ride_set(780.0f);

// A swept sine and noise: f(t) = base + sweep x e(sweep_rate), or base x (1 + sweep x e(sweep_rate))
// where `proportional` (the toms and the Latin drums); the tone decays at `tone_rate` and a burst
// of noise at `noise_rate`. The mix is the kind's: Sine, e(tone_rate) x sine + noise_gain x
// e(noise_rate) x noise; the kicks of the 808, Trap and Reggaeton kits drive it into tanh, the
// Reggaeton kick with a click at twice the pitch (its decay `extra_rate`); TrapSub is the Trap
// Kit's 808 boom, no noise; Latin, the Latin drums' tone with its octave (decay `extra_rate`).
struct SweptDrum {
  enum Kind { Sine, Electronic, Trap, Reggaeton, Latin, TrapSub } kind = Sine;
  bool proportional = false;
  float base = 0.0f, sweep = 0.0f, sweep_rate = 0.0f;
  float tone_rate = 0.0f, noise_rate = 0.0f, noise_gain = 0.0f, extra_rate = 0.0f;
};

// (e(noise_rate) x (n - low-pass of n) x gate) x noise_gain + tone_gain x tone, with
// tone = (sin at hz1 + weight2 x sin at hz2) x e(tone_rate) (no second sine for a weight of 0);
// gate = clamp((gate_end - t) / 0.01, 0, 1) where gate_end > 0, else none.
struct SnareDrum {
  float hz1, hz2, weight2, tone_rate, coefficient, noise_rate, gate_end, noise_gain, tone_gain;
};

// Rim: e(rate) x (noise_gain x n + tone_gain x (sin at hz1 + weight2 x sin at hz2)).
// Noise pad (hz1 = 0): e(rate) x min(t / 0.008, 1) x (n - its low-pass at 0.2) x noise_gain.
struct ShortDrum {
  float rate, noise_gain, tone_gain, hz1, hz2, weight2;
};

// 0.35 x bell x e(rate) + 0.5 x e(90) x (n - its low-pass at 0.3), the bell the set's five sines
// divided by their ratios.
struct RideDrum {
  const SineSet* bell;
  float rate;
};

// x = metal x (the metallic tone) + noise x n through a one-pole high-pass (x less its low-pass
// at `coefficient`), times e(rate) and `gain`. The cowbell: x = the sum of its two squares, and
// its low-pass itself is the sound.
struct MetalDrum {
  float metal, noise, coefficient, rate, gain;
  bool cowbell = false;
};

// The Latin Percussion's pads that are not drums.
struct LatinPad {
  enum Family { Drum, Metal, Noise, Click } family;
  float a, b, k, c;  // drum: F, -, k, c1; metal: angular F1, F2; noise: c, pulse Hz (0 none), k, attack; click: F
  float duration;
};

// One pad of one kit.
struct PadSound {
  enum Kind { None, Swept, Snare, Clap, Short, Ride, Metal, Latin } kind = None;
  float duration = 0.0f;  // the pad ends at this elapsed time, after a 10 ms fade
  // A standard pad the Trap or Reggaeton kit hands on to drum_sample, which draws a noise value of
  // its own after the kit's.
  bool handed_on = false;
  SweptDrum swept;
  SnareDrum snare{};
  float clap_tail = 0.0f;  // the rate of the clap's tail
  ShortDrum short_drum{};
  RideDrum ride{};
  MetalDrum metal{};
  LatinPad latin{};
};

// The sound of pad 0..23 on `kit`, from a table made as the program is built; kind None for an
// instrument that is not a kit.
const PadSound& pad_sound(InstrumentId kit, int pad);

}  // namespace quivertane
