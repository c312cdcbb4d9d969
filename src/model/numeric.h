#pragma once
// Small numeric helpers shared by the model, the engine and the views.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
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
  if constexpr (std::is_same_v<I, uint64_t> && std::is_same_v<F, double>) {
    // Beats to frames, the common case, without the long double arithmetic below, which is
    // several times slower and gives the same: no double lies between 2^64 - 1 and 2^64.
    if (!(x > 0.0)) return 0;  // also NaN
    if (x >= 0x1p64) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(x);
  }
  if (!(x == x)) return I{0};
  constexpr long double lo = static_cast<long double>(std::numeric_limits<I>::min());
  constexpr long double hi = static_cast<long double>(std::numeric_limits<I>::max());
  const long double v = static_cast<long double>(x);
  if (v <= lo) return std::numeric_limits<I>::min();
  if (v >= hi) return std::numeric_limits<I>::max();
  return static_cast<I>(v);
}

// Beats to frames: trunc(sample_rate x (60 / bpm) x max(beats, 0)), saturating;
// negative and NaN give 0. The loop region's frames.
inline uint64_t beats_to_frames(double beats, double bpm, double sample_rate) {
  const double b = beats > 0.0 ? beats : 0.0;  // NaN fails the test and becomes 0
  return saturating_cast<uint64_t>(sample_rate * (60.0 / bpm) * b);
}

// The frame a seek stores: trunc(sample_rate x (max(beats, 0) x 60 / bpm)), saturating. The
// rounding differs from beats_to_frames', so the two give frames one apart for some beats.
inline uint64_t seek_frame(double beats, double bpm, double sample_rate) {
  const double b = beats > 0.0 ? beats : 0.0;  // NaN fails the test and becomes 0
  return saturating_cast<uint64_t>(sample_rate * (b * 60.0 / bpm));
}

// Steps per beat of the grid on which a frame reads back as its exact beat. 960 = 2^6 x 3 x 5
// holds every snap of the editors (1/8 beat to bars), sixteenths, triplets and the MIDI file's
// 480 ticks. A step spans more than one frame up to rate x 60 / 960 BPM (2756 BPM at 44.1 kHz;
// at 333.3 BPM and 44.1 kHz, where a frame is the largest part of a beat, it spans 8.3), so no
// two grid beats truncate to the same frame.
inline constexpr double BEAT_GRID_STEPS = 960.0;

// The beat of a playhead frame, for everything that shows it or floors it to a bar or a beat.
// Truncation puts a beat that is not a whole number of frames a fraction of a frame early in
// frames, so the plain time frames / rate x bpm / 60 of a seek to bar 3 could read 7.99998 and
// floor to bar 2. The frame of a grid beat (by a seek or by a loop wrap) reads back as that
// beat, any other frame as its plain time: a reading is never earlier than its frame's time
// and at most one frame later (one frame where rounding took a whole frame's beat to the one
// before).
inline double frames_to_beats(uint64_t frames, double bpm, double sample_rate) {
  const double plain = static_cast<double>(frames) / sample_rate * bpm / 60.0;
  const double below = std::floor(plain * BEAT_GRID_STEPS);
  if (!(below >= 0.0 && below < 0x1p52)) return plain;  // also NaN from a rate or tempo of 0
  // The grid beat at or after the frame's time is the one above `below`, or `below` itself
  // when the time is a grid beat's or rounded a hair past it.
  for (const double k : {below, below + 1.0}) {
    const double g = k / BEAT_GRID_STEPS;
    if (seek_frame(g, bpm, sample_rate) == frames || beats_to_frames(g, bpm, sample_rate) == frames) return g;
  }
  return plain;
}

// The two guards for a value that may be NaN or infinite (from a file or a client) before it
// reaches a sum or a stored state, one for each kind of field:
// a value with no natural bounds: itself when finite, else the fallback;
template <class F>
constexpr F finite_or(F x, F fallback) {
  return std::isfinite(x) ? x : fallback;
}
// a value with a range: clamped into lo..hi (the infinities to its ends), NaN the fallback.
template <class F>
constexpr F clamp_or(F x, F lo, F hi, F fallback) {
  return x == x ? std::clamp(x, lo, hi) : fallback;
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
