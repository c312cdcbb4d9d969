#pragma once
// The numbers of the additive instruments that are not a list of partials (those are the plans'
// tables in instrument_synth.cpp), each written once: the organs' harmonics, the tremolos, the
// Electric Guitar's drive and filter, the Choir's level, and the Sub Bass's, Electric Piano's and
// Flute's formulas. The plans, the frame-by-frame formulas (instrument_synth.cpp) and the chunk
// forms (additive_chunks.cpp, phasor_lanes.inc) all read them here.
#include <cstddef>

namespace quivertane {

// An organ: harmonics of w at these ratios and weights, their sum divided by `divisor`.
template <size_t N>
struct OrganShape {
  float ratio[N], weight[N], divisor;
};
inline constexpr OrganShape<6> DRAWBAR_ORGAN_SHAPE{{1, 2, 3, 4, 6, 8}, {1, 0.8f, 0.5f, 0.4f, 0.25f, 0.2f}, 3.2f};
inline constexpr OrganShape<7> CHURCH_ORGAN_SHAPE{{1, 0.5f, 2, 3, 4, 5, 8}, {1, 0.6f, 0.7f, 0.4f, 0.5f, 0.2f, 0.2f}, 3.6f};

// A tremolo: the sum times base + depth x sin(2 pi hz t).
struct Tremolo {
  float base, depth, hz;
};
inline constexpr Tremolo VIBRAPHONE_TREMOLO{0.8f, 0.2f, 5.0f}, CHURCH_ORGAN_TREMOLO{1.0f, 0.03f, 5.0f};

// The Electric Guitar: tanh(drive x its sum) through a fixed low-pass at `cutoff` Hz.
inline constexpr float ELECTRIC_GUITAR_DRIVE = 2.2f, ELECTRIC_GUITAR_CUTOFF = 3500.0f;
// The Choir: its formant sum times this and the plan's output factor.
inline constexpr float CHOIR_LEVEL = 0.35f;

// The Sub Bass: sin wt + second x sin(ratio x wt) x e(rate).
struct SubBassShape {
  float ratio, second, rate;
};
inline constexpr SubBassShape SUB_BASS_SHAPE{2.0f, 0.25f, 6.0f};

// The Electric Piano, an FM tine: sin(wt + index x e(index_rate) x sin wt), and a bell partial
// bell x sin(bell_ratio x wt) x e(bell_rate), both at e(level_rate).
struct ElectricPianoShape {
  float index, index_rate, bell_ratio, bell, bell_rate, level_rate;
};
inline constexpr ElectricPianoShape ELECTRIC_PIANO_SHAPE{1.6f, 3.0f, 7.0f, 0.12f, 10.0f, 1.4f};

// The Flute: phi = wt + depth x (1 - e(depth_rate)) x sin(2 pi vibrato_hz t);
// sin phi + second x sin 2 phi + third x sin 3 phi + breath x b, b the fraction of
// sin(breath_w x t) x breath_scale less one half.
struct FluteShape {
  float depth, depth_rate, vibrato_hz, second, third, breath, breath_w, breath_scale;
};
inline constexpr FluteShape FLUTE_SHAPE{0.25f, 2.0f, 5.0f, 0.15f, 0.05f, 0.06f, 12345.678f, 43758.547f};

}  // namespace quivertane
