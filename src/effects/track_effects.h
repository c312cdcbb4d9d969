#pragma once
// A track's effect chain (equalizer, compressor, reverb, ping-pong delay) and its state,
// run in place over the track's stereo block buffers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/effect_settings.h"

namespace quivertane {

// One reverb comb: a line with a one-pole damping filter in its feedback.
struct CombFilter {
  std::vector<float> line;
  size_t cursor = 0;
  float store = 0.0f;  // damping filter state
};

// One reverb allpass with the fixed feedback 0.5.
struct AllpassFilter {
  std::vector<float> line;
  size_t cursor = 0;
};

// A biquad with its own left and right state; coefficients normalised by a0.
struct StereoBiquad {
  float z1_left = 0.0f, z1_right = 0.0f, z2_left = 0.0f, z2_right = 0.0f;
  float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

inline constexpr size_t REVERB_COMBS = 8;
inline constexpr size_t REVERB_ALLPASSES = 4;

// Line lengths in samples at 44100 Hz: left combs, right combs, left allpasses, right allpasses.
extern const std::array<float, 24> REVERB_TUNING;

// The per-track effect state; it belongs to a track position and lives as long as it. The
// reverb and delay lines (about half a megabyte) exist only once their effect was switched on.
struct TrackEffects {
  std::array<CombFilter, REVERB_COMBS> comb_left, comb_right;
  std::array<AllpassFilter, REVERB_ALLPASSES> allpass_left, allpass_right;
  std::vector<float> delay_left, delay_right;  // about one second each
  size_t delay_write = 0;
  std::optional<EffectSettings> cached_settings;  // what the coefficients were computed from
  float rate = 0.0f;
  StereoBiquad low_shelf, peaking, high_shelf;
  float comp_envelope = 0.0f;  // smoothed gain reduction, dB
  float attack_coef = 0.0f, release_coef = 0.0f;
};

// A fresh state at `sample_rate`: silent lines, pass-through filters, empty cache.
TrackEffects make_track_effects(float sample_rate);

// The same without the reverb and delay lines; add_effect_lines gives it those it needs.
TrackEffects make_track_effects_without_lines(float sample_rate);

// Whether the reverb or the delay is switched on in `settings` while its lines are missing.
bool effect_lines_missing(const TrackEffects& fx, const EffectSettings& settings);

// Allocates the silent lines of the reverb and of the delay when switched on and still missing.
void add_effect_lines(TrackEffects& fx, const EffectSettings& settings);

// Moves into `fx` the reverb and delay lines it lacks and `donor` holds (no allocation).
void adopt_effect_lines(TrackEffects& fx, TrackEffects& donor);

// Whether any of the four effects is switched on (the chain runs only then).
bool any_effect_on(const EffectSettings& settings);

// Runs the chain over `n` frames of `left` and `right` in place, first recomputing the
// coefficients when the settings differ from the cached ones. Allocates nothing: a reverb or
// delay whose lines are missing (add_effect_lines was not called) stays silent. Samples that are
// not finite or beyond SAMPLE_LIMIT enter as silence, an effect whose state is no longer finite
// starts again from silence, and every sample that leaves is finite.
void run_track_effects(TrackEffects& fx, const EffectSettings& settings, float* left, float* right,
                       size_t n);

}  // namespace quivertane
