// The melodic instruments frame by frame: their plans (the partials an additive voice sounds),
// additive partial sums, organs, FM, formant choir, flute, and band-limited oscillators through
// swept one-pole low-pass filters; and the hand-off of a chunk to the vector recipes.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/lanes.h"  // QUIVERTANE_VECTOR_RECIPES
#include "engine/additive_recipes.h"
#include "engine/melodic_chunks.h"
#include "engine/oscillator_recipes.h"
#include "engine/synth_recipes.h"
#include "engine/vector_math.h"
#include "model/numeric.h"

namespace quivertane {

using namespace instruments;

namespace {

constexpr float TAU = TWO_PI_F;


// Phase step of oscillator j at ratio r; stepped before it is read.
float step_phase(Voice& v, int j, float r, float inc) {
  float p = v.phases[j] + r * inc;
  p = p - std::trunc(p);
  v.phases[j] = p;
  return p;
}

float blep(float p, float d) {
  if (p < d) {
    const float x = p / d;
    return 2.0f * x - x * x - 1.0f;
  }
  if (p > 1.0f - d) {
    const float x = (p - 1.0f) / d;
    return x * x + 2.0f * x + 1.0f;
  }
  return 0.0f;
}

float saw(float p, float d) { return 2.0f * p - 1.0f - blep(p, d); }

float square(float p, float d) {
  float q = p + 0.5f;
  q = q - std::trunc(q);
  return (p < 0.5f ? 1.0f : -1.0f) + blep(p, d) - blep(q, d);
}

// Filter coefficient a for a cutoff, limited to 0.45 times the sample rate.
float lowpass_coefficient(float fc, float dt) {
  fc = std::fminf(fc, 0.45f / dt);
  return std::exp(-TAU * fc * dt);
}

}  // namespace

// The coefficient of a cutoff that does not move, computed again only when the rate changes.
float plan_fixed_coefficient(Voice& v, float fc, float dt) {
  if (v.plan.fixed_dt != dt) {
    v.plan.fixed_coefficient = lowpass_coefficient(fc, dt);
    v.plan.fixed_dt = dt;
  }
  return v.plan.fixed_coefficient;
}

namespace {

float lowpass(Voice& v, int j, float x, float a) {
  v.filter[j] = v.filter[j] + (x - v.filter[j]) * (1.0f - a);
  return v.filter[j];
}


// --- Plans: the partials an additive voice sounds, fixed by instrument and pitch. ---

// One sine of a batched sum: amplitude and decay rate (0 for none).
void add_sine(VoicePlan& plan, float omega, float amp, float rate) {
  plan.omega[plan.sines] = omega;
  plan.amp[plan.sines] = amp;
  plan.rate[plan.sines] = rate;
  ++plan.sines;
}

struct SeriesShape {
  int partials;
  float p, d0, d1, ceiling;
};

void plan_series(VoicePlan& plan, float f, const SeriesShape& s, bool piano) {
  const float k = piano ? std::pow(f / 261.63f, 0.4f) : 1.0f;
  for (int n = 1; n <= s.partials; ++n) {
    const float nf = static_cast<float>(n);
    float fn = nf * f;
    if (piano) fn = fn * std::sqrt(1.0f + 0.0003f * (nf * nf));
    if (fn > s.ceiling) break;
    const int i = plan.partials++;
    plan.weight[i] = 1.0f / std::pow(nf, s.p);
    plan.decay[i] = (s.d0 + s.d1 * (nf - 1.0f)) * k;
    const float w = TAU * fn;
    if (piano) {
      add_sine(plan, w, plan.weight[i] * 0.5f, plan.decay[i]);
      add_sine(plan, w * 1.0013f, plan.weight[i] * 0.5f, plan.decay[i]);
    } else {
      add_sine(plan, w, plan.weight[i], plan.decay[i]);
    }
  }
  plan.decays = true;
}

struct ListedPartial {
  float ratio, amplitude, rate;
  bool always;
};

template <size_t N>
void plan_listed(VoicePlan& plan, float f, const ListedPartial (&list)[N]) {
  for (const ListedPartial& p : list) {
    const float h = p.ratio * f;
    if (!p.always && !(h < 16000.0f)) continue;
    plan.weight[plan.partials] = p.amplitude;
    plan.decay[plan.partials] = p.rate;
    ++plan.partials;
    // The argument is 2 pi x r x f taken left to right; 2 pi x (r x f) rounds differently.
    add_sine(plan, TAU * p.ratio * f, p.amplitude, p.rate);
  }
  plan.decays = true;
}

float formant(float x, float c, float b) {
  const float u = (x - c) / b;
  return std::exp(-(u * u));
}

void plan_choir(VoicePlan& plan, float f) {
  const float w = TAU * f;
  for (int i = 1; i <= 24; ++i) {
    const float fi = static_cast<float>(i);
    const float x = fi * f;
    if (x > 5000.0f) break;
    plan.weight[plan.partials] =
        formant(x, 800.0f, 350.0f) + 0.7f * formant(x, 1200.0f, 300.0f) + 0.15f * formant(x, 2600.0f, 500.0f);
    plan.divisor[plan.partials] = std::sqrt(fi);
    const float amp = 0.5f * plan.weight[plan.partials] / plan.divisor[plan.partials];
    ++plan.partials;
    add_sine(plan, fi * w, amp, 0.0f);
    add_sine(plan, 1.004f * fi * w, amp, 0.0f);
  }
  plan.output = std::sqrt(200.0f / std::fmaxf(f, 200.0f));
}

// The partial sums below follow the formulas term by term; with the vector path active
// they are taken as one batched sum of the plan's sines instead.
float batched(const VoicePlan& plan, float t) {
  return sine_sum(plan.omega.data(), plan.amp.data(), plan.decays ? plan.rate.data() : nullptr, plan.sines, t);
}

// Sum of weight x decay x sine over single-sine partials.
float decaying_sum(const VoicePlan& plan, float t) {
  if (vector_math_active()) return batched(plan, t);
  float sum = 0.0f;
  for (int i = 0; i < plan.partials; ++i) sum += plan.weight[i] * decay(plan.decay[i], t) * std::sin(plan.omega[i] * t);
  return sum;
}

float piano_sum(const VoicePlan& plan, float t) {
  if (vector_math_active()) return batched(plan, t);
  float sum = 0.0f;
  for (int i = 0; i < plan.partials; ++i) {
    const float pair = (std::sin(plan.omega[2 * i] * t) + std::sin(plan.omega[2 * i + 1] * t)) * 0.5f;
    sum += plan.weight[i] * decay(plan.decay[i], t) * pair;
  }
  return sum;
}

float choir_sum(const VoicePlan& plan, float t) {
  if (vector_math_active()) return batched(plan, t);
  float sum = 0.0f;
  for (int i = 0; i < plan.partials; ++i) {
    const float pair = std::sin(plan.omega[2 * i] * t) + std::sin(plan.omega[2 * i + 1] * t);
    sum += pair * 0.5f * plan.weight[i] / plan.divisor[i];
  }
  return sum;
}

// A steady sum of harmonics of w divided by `divisor` (the organs).
template <size_t N>
void plan_harmonics(VoicePlan& plan, float f, const OrganShape<N>& organ) {
  const float w = TAU * f;
  for (size_t j = 0; j < N; ++j) add_sine(plan, organ.ratio[j] * w, organ.weight[j] / organ.divisor, 0.0f);
}
// The organ's formula term by term: its harmonics' weighted sum, divided. Unrolled, so that each
// ratio and weight is a constant in the frame's code (a weight or ratio of 1 then costs nothing).
template <size_t N>
float organ_sum(const OrganShape<N>& organ, float w, float t) {
  float sum = organ.weight[0] * std::sin(organ.ratio[0] * w * t);
#pragma GCC unroll 8
  for (size_t j = 1; j < N; ++j) sum = sum + organ.weight[j] * std::sin(organ.ratio[j] * w * t);
  return sum / organ.divisor;
}
float tremolo(const Tremolo& k, float t) { return k.base + k.depth * sine_at(k.hz, t); }


constexpr SeriesShape PIANO_SERIES{10, 1.2f, 1.3f, 0.75f, 16000.0f};
constexpr SeriesShape PLUCK_SERIES{12, 1.0f, 3.8f, 1.8f, 16000.0f};
constexpr SeriesShape CLAVINET_SERIES{8, 0.7f, 5.5f, 2.5f, 16000.0f};
constexpr SeriesShape HARPSICHORD_SERIES{14, 1.0f, 2.9f, 0.4f, 16000.0f};
constexpr SeriesShape NYLON_SERIES{14, 1.1f, 2.1f, 0.9f, 16000.0f};
constexpr SeriesShape HARP_SERIES{8, 1.3f, 1.5f, 0.5f, 16000.0f};
constexpr SeriesShape GUITAR_SERIES{10, 0.9f, 1.15f, 0.45f, 12000.0f};

constexpr ListedPartial BELL_PARTIALS[] = {{1.0f, 1.0f, 0.5f, false}, {2.76f, 0.6f, 0.9f, false},
                                  {5.4f, 0.4f, 1.4f, false}, {8.93f, 0.3f, 2.0f, false}};
constexpr ListedPartial MARIMBA_PARTIALS[] = {{1.0f, 1.0f, 6.0f, true}, {4.0f, 0.3f, 14.0f, false},
                                     {9.2f, 0.1f, 25.0f, false}};
constexpr ListedPartial MUSIC_BOX_PARTIALS[] = {{1.0f, 1.0f, 2.0f, false}, {2.0f, 0.3f, 3.5f, false},
                                       {4.1f, 0.25f, 5.0f, false}};
constexpr ListedPartial VIBRAPHONE_PARTIALS[] = {{1.0f, 1.0f, 0.9f, true}, {4.0f, 0.15f, 3.0f, false}};

}  // namespace

void prepare_melodic_plan(Voice& v) {
  VoicePlan& plan = v.plan;
  static_cast<PlanConstants&>(plan) = PlanConstants{};
  plan.bank.reset();
  plan.ready = true;
  plan.instrument = v.instrument;
  plan.frequency = v.frequency;
  const float f = v.frequency;
  switch (v.instrument) {
    case GRAND_PIANO: plan_series(plan, f, PIANO_SERIES, true); break;
    case PLUCK: plan_series(plan, f, PLUCK_SERIES, false); break;
    case CLAVINET: plan_series(plan, f, CLAVINET_SERIES, false); plan.output = 0.8f; break;
    case HARPSICHORD: plan_series(plan, f, HARPSICHORD_SERIES, false); plan.output = 0.9f; break;
    case NYLON_GUITAR: plan_series(plan, f, NYLON_SERIES, false); break;
    case HARP: plan_series(plan, f, HARP_SERIES, false); break;
    case ELECTRIC_GUITAR: plan_series(plan, f, GUITAR_SERIES, false); break;
    case BELL: plan_listed(plan, f, BELL_PARTIALS); break;
    case MARIMBA: plan_listed(plan, f, MARIMBA_PARTIALS); break;
    case MUSIC_BOX: plan_listed(plan, f, MUSIC_BOX_PARTIALS); break;
    case VIBRAPHONE: plan_listed(plan, f, VIBRAPHONE_PARTIALS); break;
    case CHOIR_AHH: plan_choir(plan, f); break;
    case DRAWBAR_ORGAN: plan_harmonics(plan, f, DRAWBAR_ORGAN_SHAPE); break;
    case CHURCH_ORGAN: plan_harmonics(plan, f, CHURCH_ORGAN_SHAPE); break;
    // Recipes whose sines the 8-lane path takes from the phasor bank; their formulas below
    // compute them directly.
    case SUB_BASS:
      add_sine(plan, TAU * f, 1.0f, 0.0f);
      add_sine(plan, SUB_BASS_SHAPE.ratio * (TAU * f), SUB_BASS_SHAPE.second, SUB_BASS_SHAPE.rate);
      plan.decays = true;
      break;
    case ELECTRIC_PIANO:
      add_sine(plan, TAU * f, 1.0f, 0.0f);
      add_sine(plan, ELECTRIC_PIANO_SHAPE.bell_ratio * (TAU * f), ELECTRIC_PIANO_SHAPE.bell, ELECTRIC_PIANO_SHAPE.bell_rate);
      plan.decays = true;
      break;
    case FLUTE: add_sine(plan, TAU * f, 1.0f, 0.0f); break;
    case WARM_PAD: add_sine(plan, TAU * f, 0.4f, 0.0f); break;
    default: break;
  }
}

namespace {

// The oscillators' formulas (oscillator_lanes.inc) a frame at a time, on the saws and squares
// above.
namespace plain {
using V = float;
namespace M {
inline float sin(float x) { return std::sin(x); }
inline float tanh(float x) { return std::tanh(x); }
}  // namespace M
// The mean of saws at the given phases, each divided by the count. By a power of two the
// division commutes with the sum (an exact scaling), so the sum is divided once; a saw is never
// -0, so the sum may start from the first term.
template <int N>
QUIVERTANE_LANES_INLINE float saw_stack(const float* p, float inc, float divisor) {
  float sum = saw(p[0], inc);
  if ((std::bit_cast<uint32_t>(divisor) & 0x7fffffu) == 0) {
    for (int j = 1; j < N; ++j) sum += saw(p[j], inc);
    return sum / divisor;
  }
  sum = sum / divisor;
  for (int j = 1; j < N; ++j) sum += saw(p[j], inc) / divisor;
  return sum;
}
#define QUIVERTANE_PLAIN_OSCILLATORS 1
#define QUIVERTANE_RECIPE_TARGET
#include "engine/oscillator_lanes.inc"
#undef QUIVERTANE_RECIPE_TARGET
#undef QUIVERTANE_PLAIN_OSCILLATORS
}  // namespace plain

// A filtered instrument's frame: its oscillators' phases stepped, their mix (with the bank's
// first sine where the shape adds it) through the filter's poles, then its gain and scale.
// Inlined with each record, so that its numbers are constants there (a division by a stack's
// count of two, a product).
template <int N, Mix MIX>
QUIVERTANE_LANES_INLINE float filtered_sample(Voice& v, const FilteredInstrument<N, MIX>& instrument, float t, float dt) {
  const FilteredShape& shape = instrument.shape;
  const float inc = v.frequency * dt;
  float p[N];
  for (int j = 0; j < N; ++j) p[j] = step_phase(v, j, instrument.ratio[j], inc);
  float x = plain::mix<N, MIX>(p, instrument.ratio, inc, shape.divisor);
  if (shape.adds_sine) x = x + v.plan.amp[0] * std::sin(v.plan.omega[0] * t);
  const float a = shape.fixed > 0.0f ? plan_fixed_coefficient(v, shape.fixed, dt)
                                     : lowpass_coefficient(plain::sweep_at(shape.cutoff, decay(shape.cutoff.rate, t)), dt);
  float y = lowpass(v, 0, x, a);
  if (shape.poles == 2) y = lowpass(v, 1, y, a);
  if (shape.gain.amount != 0.0f) y = y * plain::sweep_at(shape.gain, decay(shape.gain.rate, t));
  if (shape.scale != 1.0f) y = y * shape.scale;
  return y;
}

// The band-limited oscillators through their filters, and the 808 Bass: the recipes that keep
// phases and filter states in the voice.
float oscillator_sample(Voice& v, float t, float dt) {
  float y = 0.0f;
  if (with_filtered_instrument(v.instrument, [&](const auto& instrument) QUIVERTANE_INLINE_LAMBDA {
        y = filtered_sample(v, instrument, t, dt);
      }))
    return y;
  if (v.instrument != BASS_808) return 0.0f;
  const Bass808Shape& s = BASS_808_SHAPE;
  float p = v.phases[0] + plain::bass808_step(v.frequency, decay(s.fall_rate, t), dt);
  p = p - std::trunc(p);
  v.phases[0] = p;
  return plain::bass808_sample(decay(s.drive_rate, t), decay(s.level_rate, t), p);
}

}  // namespace

float melodic_sample(Voice& v, float t, float dt) {
  const VoicePlan& plan = v.plan;
  const float f = v.frequency;
  const float w = TAU * f;
  switch (v.instrument) {
    case GRAND_PIANO: return piano_sum(plan, t);
    case PLUCK: case NYLON_GUITAR: case HARP: case BELL: case MARIMBA: case MUSIC_BOX:
      return decaying_sum(plan, t);
    case CLAVINET: case HARPSICHORD: return decaying_sum(plan, t) * plan.output;
    case VIBRAPHONE: return decaying_sum(plan, t) * tremolo(VIBRAPHONE_TREMOLO, t);
    case ELECTRIC_GUITAR: {
      const float y = std::tanh(ELECTRIC_GUITAR_DRIVE * decaying_sum(plan, t));
      return lowpass(v, 0, y, plan_fixed_coefficient(v, ELECTRIC_GUITAR_CUTOFF, dt));
    }
    case CHOIR_AHH: return CHOIR_LEVEL * choir_sum(plan, t) * plan.output;
    case DRAWBAR_ORGAN:
      if (vector_math_active()) return batched(plan, t);
      return organ_sum(DRAWBAR_ORGAN_SHAPE, w, t);
    case CHURCH_ORGAN:
      if (vector_math_active()) return batched(plan, t) * tremolo(CHURCH_ORGAN_TREMOLO, t);
      return organ_sum(CHURCH_ORGAN_SHAPE, w, t) * tremolo(CHURCH_ORGAN_TREMOLO, t);
    case SUB_BASS: {
      const SubBassShape& s = SUB_BASS_SHAPE;
      return std::sin(w * t) + s.second * std::sin(s.ratio * w * t) * decay(s.rate, t);
    }
    case ELECTRIC_PIANO: {
      const ElectricPianoShape& s = ELECTRIC_PIANO_SHAPE;
      const float index = s.index * decay(s.index_rate, t);
      const float carrier = std::sin(w * t + index * std::sin(w * t));
      const float bell = s.bell * std::sin(s.bell_ratio * w * t) * decay(s.bell_rate, t);
      return (carrier + bell) * decay(s.level_rate, t);
    }
    case FLUTE: {
      const FluteShape& s = FLUTE_SHAPE;
      const float depth = s.depth * (1.0f - decay(s.depth_rate, t));
      const float phi = w * t + depth * sine_at(s.vibrato_hz, t);
      const float h = std::sin(s.breath_w * t) * s.breath_scale;
      const float breath = h - std::trunc(h) - 0.5f;
      return std::sin(phi) + s.second * std::sin(2.0f * phi) + s.third * std::sin(3.0f * phi) + s.breath * breath;
    }
    default: return oscillator_sample(v, t, dt);
  }
}

bool melodic_chunk(Voice& v, const float* t, const float* offsets, size_t n, float dt, float* out,
                   PhasorCarry& carry) {
#if QUIVERTANE_VECTOR_RECIPES
  if (v.plan.bank.dt != dt || v.plan.bank.clock != v.clock_frames) {
    build_phasor_bank(v, dt);
    carry.chunks = 0;
  }
  const bool done = additive_chunk(v, t, offsets, n, dt, out, carry) || oscillator_chunk(v, t, offsets, n, dt, out);
  v.plan.bank.clock = v.clock_frames + n;
  return done;
#else
  (void)v, (void)t, (void)offsets, (void)n, (void)dt, (void)out, (void)carry;
  return false;
#endif
}

}  // namespace quivertane
