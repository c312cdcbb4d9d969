#pragma once
// The filtered oscillator instruments and the 808 Bass, each written once: the ratios of its
// oscillators to the note's frequency, what they mix, the cutoff, poles and gain of its filter.
// The frame-by-frame formulas (instrument_synth.cpp) and the chunk forms at eight and sixteen
// lanes (oscillator_chunks.cpp) all play these records, through oscillator_lanes.inc.
#include "model/instruments.h"

namespace quivertane {

// What a filtered instrument's oscillators mix (the mix itself is in oscillator_lanes.inc).
enum class Mix { SawStack, SawAndSquare, SquarePair, Saw, SineAndSaw };

// A control that moves with the note's time: base + amount x e(rate), or, where it rises,
// base + amount x (1 - e(rate)).
struct Sweep {
  float base, amount, rate;
  bool rises = false;
};
inline constexpr Sweep NO_GAIN{1.0f, 0.0f, 0.0f};

// A filtered instrument's shape: its oscillators' cutoff (swept, or `fixed` Hz), poles, the
// divisor of a stack of saws, the gain after the filter and a factor, and whether the bank's
// first sine (0.4 sin wt, from the plan) joins the mix (the Warm Pad).
struct FilteredShape {
  Sweep cutoff;
  float fixed = 0.0f;
  int poles = 1;
  float divisor = 1.0f;
  Sweep gain = NO_GAIN;
  float scale = 1.0f;
  bool adds_sine = false;
};

// A filtered instrument: the ratios of its N oscillators to the note's frequency, their mix
// and the shape.
template <int N, Mix MIX>
struct FilteredInstrument {
  float ratio[N];
  FilteredShape shape;
};
inline constexpr FilteredInstrument<2, Mix::SawStack> SYNTH_LEAD_OSCILLATORS{{0.997f, 1.003f},
                                                                             {{900.0f, 4000.0f, 3.0f}, 0.0f, 1, 2.0f}};
inline constexpr FilteredInstrument<2, Mix::SawAndSquare> SYNTH_BASS_OSCILLATORS{
    {1.0f, 0.5f}, {{250.0f, 1600.0f, 9.0f}, 0.0f, 1, 1.0f, {0.75f, 0.25f, 5.0f}}};
inline constexpr FilteredInstrument<3, Mix::SawStack> STRINGS_PAD_OSCILLATORS{
    {0.995f, 1.0f, 1.005f}, {{0.0f, 0.0f, 0.0f}, 2000.0f, 1, 3.0f}};
inline constexpr FilteredInstrument<2, Mix::SquarePair> SQUARE_LEAD_OSCILLATORS{{1.0f, 1.004f},
                                                                               {{1500.0f, 3500.0f, 4.0f}}};
inline constexpr FilteredInstrument<5, Mix::SawStack> SUPER_SAW_OSCILLATORS{
    {0.985f, 0.993f, 1.0f, 1.007f, 1.015f}, {{3000.0f, 5000.0f, 2.0f}, 0.0f, 1, 5.0f}};
inline constexpr FilteredInstrument<1, Mix::Saw> ACID_BASS_OSCILLATORS{
    {1.0f}, {{200.0f, 2800.0f, 7.0f}, 0.0f, 2, 1.0f, NO_GAIN, 1.8f}};
inline constexpr FilteredInstrument<3, Mix::SawStack> WARM_PAD_OSCILLATORS{
    {0.997f, 1.0f, 1.003f}, {{600.0f, 900.0f, 0.8f, true}, 0.0f, 1, 3.0f, NO_GAIN, 1.0f, true}};
inline constexpr FilteredInstrument<2, Mix::SawStack> BRASS_SECTION_OSCILLATORS{
    {1.0f, 1.002f}, {{400.0f, 3000.0f, 8.0f, true}, 0.0f, 1, 2.0f}};
inline constexpr FilteredInstrument<1, Mix::SineAndSaw> FINGERED_BASS_OSCILLATORS{
    {1.0f}, {{300.0f, 1800.0f, 8.0f}, 0.0f, 1, 1.0f, {0.35f, 0.65f, 2.5f}}};
inline constexpr FilteredInstrument<2, Mix::SawStack> SYNTH_PLUCK_OSCILLATORS{
    {0.996f, 1.004f}, {{500.0f, 7000.0f, 14.0f}, 0.0f, 2, 2.0f, {0.25f, 0.75f, 5.0f}}};

// Calls play(record) with the instrument's record and answers true; false for an instrument
// that is not a filtered one. Inlined, with `play` inlined into it, so that each record's
// numbers are constants where it is played (the chunk forms include this header inside their
// vector target's region, so that it is compiled for that target).
template <class Play>
inline __attribute__((always_inline)) bool with_filtered_instrument(InstrumentId id, Play&& play) {
  using namespace instruments;
  switch (id) {
    case SYNTH_LEAD: return play(SYNTH_LEAD_OSCILLATORS), true;
    case SYNTH_BASS: return play(SYNTH_BASS_OSCILLATORS), true;
    case STRINGS_PAD: return play(STRINGS_PAD_OSCILLATORS), true;
    case SQUARE_LEAD: return play(SQUARE_LEAD_OSCILLATORS), true;
    case SUPER_SAW: return play(SUPER_SAW_OSCILLATORS), true;
    case ACID_BASS: return play(ACID_BASS_OSCILLATORS), true;
    case WARM_PAD: return play(WARM_PAD_OSCILLATORS), true;
    case BRASS_SECTION: return play(BRASS_SECTION_OSCILLATORS), true;
    case FINGERED_BASS: return play(FINGERED_BASS_OSCILLATORS), true;
    case SYNTH_PLUCK: return play(SYNTH_PLUCK_OSCILLATORS), true;
    default: return false;
  }
}

// The 808 Bass: the pitch falls from (1 + pitch_fall) f at fall_rate, a sine driven into tanh
// by drive + drive_amount x e(drive_rate), at the level e(level_rate).
struct Bass808Shape {
  float pitch_fall, fall_rate, drive, drive_amount, drive_rate, level_rate;
};
inline constexpr Bass808Shape BASS_808_SHAPE{0.5f, 40.0f, 1.8f, 1.2f, 3.0f, 0.6f};

}  // namespace quivertane
