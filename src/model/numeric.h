#pragma once
// Small numeric helpers shared by the model, the engine and the views.
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace quivertane {

// 2π as the 32-bit constant every synthesis recipe uses.
inline constexpr float TWO_PI_F = 6.2831855f;

// Nearest integer, halves away from zero (std::round already does this).
inline double round_half_away(double x) { return std::round(x); }

// A beat snapped to the quarter beat: round(beat x 4) / 4.
inline double snap_quarter(double beat) { return std::round(beat * 4.0) / 4.0; }

// The multiple of `step` nearest to `b`, a tie away from zero; `b` itself when step <= 0.
inline double snap_beat(double b, double step) { return step > 0 ? step * std::round(b / step) : b; }

// Float to integer with saturation: NaN gives 0, out-of-range values give the nearest bound,
// the rest truncate toward zero. A raw cast would be undefined for NaN and out-of-range values.
template <class I, class F>
constexpr I saturating_cast(F x) {
  static_assert(std::is_integral_v<I> && std::is_floating_point_v<F>);
  if (!(x == x)) return I{0};
  constexpr long double lo = static_cast<long double>(std::numeric_limits<I>::min());
  constexpr long double hi = static_cast<long double>(std::numeric_limits<I>::max());
  const long double v = static_cast<long double>(x);
  if (v <= lo) return std::numeric_limits<I>::min();
  if (v >= hi) return std::numeric_limits<I>::max();
  return static_cast<I>(v);
}

// Beats to frames: trunc(sample_rate x (60 / bpm) x max(beats, 0)), saturating;
// negative and NaN give 0.
inline uint64_t beats_to_frames(double beats, double bpm, double sample_rate) {
  const double b = beats > 0.0 ? beats : 0.0;  // NaN fails the test and becomes 0
  return saturating_cast<uint64_t>(sample_rate * (60.0 / bpm) * b);
}

// Frames to beats at a tempo and rate.
inline double frames_to_beats(uint64_t frames, double bpm, double sample_rate) {
  return static_cast<double>(frames) / sample_rate * bpm / 60.0;
}

// A finite value, or a fallback for NaN and the infinities.
template <class F>
constexpr F finite_or(F x, F fallback) {
  return std::isfinite(x) ? x : fallback;
}

// The loudest sample the engine takes from a clip or hands to an effect: 2^16, 96 dB above full
// scale, which no recording holds. Through the effect chain's largest gain (every knob at its
// end, about 1e8) such samples keep the effects' state far inside the float range.
inline constexpr float SAMPLE_LIMIT = 65536.0f;

// A sample as the engine takes it: sound only when within ±SAMPLE_LIMIT. Anything else (NaN,
// the infinities, a finite value no recording holds) is damage and plays as silence, so that it
// neither overflows a sum or an effect's state nor makes an effect's tail any longer.
inline float sound_sample(float x) { return std::fabs(x) <= SAMPLE_LIMIT ? x : 0.0f; }  // NaN fails the test

// Clamp where NaN gives the minimum, so that no NaN reaches a stored setting.
template <class F>
constexpr F clamp_nan_low(F x, F lo, F hi) {
  if (!(x >= lo)) return lo;  // below the range or NaN
  if (x > hi) return hi;
  return x;
}

}  // namespace quivertane
