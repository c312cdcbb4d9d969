#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "effects/decibels.h"
#include "effects/track_effects.h"
#include "model/numeric.h"
#include "platform/denormals.h"
#include "platform/math_path.h"
#include "support/effect_state.h"
#include "support/signal_measure.h"

namespace quivertane {
namespace {

std::vector<float> noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-0.9f, 0.9f);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

// Runs the chain over `left`/`right` in blocks of `block` frames, as the renderer would.
void run_blocks(TrackEffects& fx, const EffectSettings& s, std::vector<float>& left,
                std::vector<float>& right, size_t block = 512) {
  for (size_t p = 0; p < left.size(); p += block) {
    const size_t n = std::min(block, left.size() - p);
    run_track_effects(fx, s, left.data() + p, right.data() + p, n);
  }
}

TEST(TrackEffects, LineLengthsFollowTheRate) {
  struct Case {
    float rate;
    size_t comb_left0, comb_right0, allpass_left3, delay;
  };
  for (const Case c : {Case{44100, 1116, 1139, 225, 44102}, Case{48000, 1214, 1239, 244, 48002}}) {
    SCOPED_TRACE(c.rate);
    const TrackEffects fx = make_track_effects(c.rate);
    EXPECT_EQ(fx.comb_left[0].line.size(), c.comb_left0);
    EXPECT_EQ(fx.comb_right[0].line.size(), c.comb_right0);
    EXPECT_EQ(fx.allpass_left[3].line.size(), c.allpass_left3);
    EXPECT_EQ(fx.delay_left.size(), c.delay);
    EXPECT_EQ(fx.delay_right.size(), c.delay);
    EXPECT_FALSE(fx.cached_settings.has_value());
  }
  // A damaged rate gives tiny lines, never a huge or failed allocation.
  const TrackEffects tiny = make_track_effects(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(tiny.comb_left[0].line.size(), 1u);
  EXPECT_EQ(tiny.delay_left.size(), 2u);
  const TrackEffects huge = make_track_effects(1e30f);
  EXPECT_LE(huge.delay_left.size(), 768002u);
}

TEST(TrackEffects, FlatEqualizerIsAnIdentity) {
  EffectSettings s;
  s.eq.on = true;
  const std::vector<float> in = noise(3000, 1);
  std::vector<float> l = in, r = in;
  TrackEffects fx = make_track_effects(44100);
  run_blocks(fx, s, l, r, 300);
  EXPECT_EQ(l, in);
  EXPECT_EQ(r, in);
}

// Steady-state gain of the equalizer for a sine at `freq`, in dB.
double eq_gain_db(const EffectSettings& s, float rate, double freq) {
  const size_t n = static_cast<size_t>(rate);  // one second; measure the last half
  std::vector<float> l(n), r(n);
  for (size_t i = 0; i < n; ++i) l[i] = r[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * freq * i / rate));
  const std::vector<float> in = l;
  TrackEffects fx = make_track_effects(rate);
  run_blocks(fx, s, l, r);
  return 20 * std::log10(test::rms(std::span(l).subspan(n / 2)) / test::rms(std::span(in).subspan(n / 2)));
}

TEST(TrackEffects, EqualizerBandsBoostWhereTheySit) {
  struct Case {
    float low, mid, high;
    double freq, expect_db;
  };
  const Case cases[] = {
      {12, 0, 0, 30, 12},     // deep under the low shelf
      {12, 0, 0, 12000, 0},   // far above it
      {0, 0, -12, 18000, -12},  // high shelf
      {0, 0, -12, 60, 0},
      {0, 9, 0, 1000, 9},    // peaking band at its centre
      {0, 9, 0, 40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freq);
    EffectSettings s;
    s.eq = {true, c.low, c.mid, 1000.0f, c.high};
    EXPECT_NEAR(eq_gain_db(s, 44100, c.freq), c.expect_db, 0.6);
  }
}

TEST(TrackEffects, FrequenciesAreLimitedBelowNyquist) {
  auto coefficients = [](float rate, float mid_freq) {
    EffectSettings s;
    s.eq = {true, 3, 6, mid_freq, -6};
    TrackEffects fx = make_track_effects(rate);
    float l = 0, r = 0;
    run_track_effects(fx, s, &l, &r, 1);
    return fx;
  };
  const TrackEffects limited = coefficients(8000, 5000), at_limit = coefficients(8000, 3600);
  EXPECT_EQ(limited.peaking.b0, at_limit.peaking.b0);
  EXPECT_EQ(limited.peaking.a2, at_limit.peaking.a2);
  EXPECT_NE(coefficients(44100, 5000).peaking.b0, coefficients(44100, 3600).peaking.b0);
  // The high shelf sits at 3600 Hz at 8 kHz: the same filter as 6000 Hz would be at 13333 Hz.
  const TrackEffects scaled = coefficients(8000.0f * 6000.0f / 3600.0f, 3600);
  EXPECT_NEAR(limited.high_shelf.b0, scaled.high_shelf.b0, 1e-5);
  EXPECT_NEAR(limited.high_shelf.a1, scaled.high_shelf.a1, 1e-5);
}

TEST(TrackEffects, CompressorAtRatioOneAppliesOnlyMakeup) {
  EffectSettings s;
  s.comp.on = true;
  s.comp.ratio = 1;
  s.comp.threshold = -40;
  s.comp.makeup = 6;
  const std::vector<float> in = noise(2048, 2);
  std::vector<float> l = in, r = in;
  TrackEffects fx = make_track_effects(44100);
  run_blocks(fx, s, l, r);
  const float gain = std::pow(10.0f, 6.0f / 20.0f);
  for (size_t i = 0; i < in.size(); ++i) ASSERT_FLOAT_EQ(l[i], in[i] * gain) << i;
  EXPECT_EQ(fx.comp_envelope, 0.0f);
}

TEST(TrackEffects, CompressorSettlesAtTheRatioReduction) {
  EffectSettings s;
  s.comp.on = true;  // threshold -18, ratio 3
  std::vector<float> l(44100, 1.0f), r(44100, -1.0f);
  TrackEffects fx = make_track_effects(44100);
  run_blocks(fx, s, l, r);
  EXPECT_NEAR(fx.comp_envelope, 12.0f, 0.01f);
  EXPECT_NEAR(l.back(), std::pow(10.0f, -12.0f / 20.0f), 1e-3);
  EXPECT_NEAR(r.back(), -std::pow(10.0f, -12.0f / 20.0f), 1e-3);
}

TEST(TrackEffects, PingPongDelayReturnsLeftThenRight) {
  struct Case {
    float time_ms;
    size_t d;
  };
  for (const Case c : {Case{10, 441}, Case{0, 1}, Case{1000, 44100}}) {
    SCOPED_TRACE(c.time_ms);
    EffectSettings s;
    s.delay = {true, c.time_ms, 0.5f, 1.0f};
    std::vector<float> l(3 * c.d, 0.0f), r(l.size(), 0.0f);  // before the third repeat
    l[0] = 1.0f;
    TrackEffects fx = make_track_effects(44100);
    run_blocks(fx, s, l, r);
    EXPECT_EQ(l[0], 1.0f);
    for (size_t i = 1; i < l.size(); ++i) {
      EXPECT_EQ(l[i], i == c.d ? 1.0f : 0.0f) << i;
      EXPECT_EQ(r[i], i == 2 * c.d ? 0.5f : 0.0f) << i;
    }
  }
}

TEST(TrackEffects, ReverbTailFreezesWhileOffAndResumes) {
  EffectSettings on;
  on.reverb.on = true;
  EffectSettings off = on;
  off.reverb.on = false;

  // Reference: an impulse, then silence with the reverb on all the way.
  std::vector<float> l(8192, 0.0f), r(8192, 0.0f);
  l[0] = 1.0f;
  TrackEffects ref = make_track_effects(44100);
  run_blocks(ref, on, l, r);

  // Same, but with 4096 frames of the reverb off after the first 2048.
  std::vector<float> l2(2048, 0.0f), r2(2048, 0.0f);
  l2[0] = 1.0f;
  TrackEffects fx = make_track_effects(44100);
  run_blocks(fx, on, l2, r2);
  std::vector<float> gap(4096, 0.25f), gap_r(4096, 0.25f);
  run_blocks(fx, off, gap, gap_r);
  EXPECT_EQ(gap, std::vector<float>(4096, 0.25f));  // off: the signal passes untouched
  std::vector<float> rest(6144, 0.0f), rest_r(6144, 0.0f);
  run_blocks(fx, on, rest, rest_r);
  for (size_t i = 0; i < rest.size(); ++i) {
    ASSERT_EQ(rest[i], l[2048 + i]) << i;
    ASSERT_EQ(rest_r[i], r[2048 + i]) << i;
  }
  EXPECT_NE(l[3000], 0.0f);
}

TEST(TrackEffects, CoefficientsRecomputeOnlyOnChangeAndKeepFilterState) {
  EffectSettings s;
  s.eq = {true, 4, -3, 800, 2};
  TrackEffects fx = make_track_effects(44100);
  float l = 0.5f, r = 0.5f;
  run_track_effects(fx, s, &l, &r, 1);
  ASSERT_TRUE(fx.cached_settings.has_value());
  EXPECT_EQ(*fx.cached_settings, s);

  // Unchanged settings: nothing is recomputed (a tampered coefficient survives).
  fx.low_shelf.b0 = 7.0f;
  fx.attack_coef = 0.25f;
  run_track_effects(fx, s, &l, &r, 0);
  EXPECT_EQ(fx.low_shelf.b0, 7.0f);
  EXPECT_EQ(fx.attack_coef, 0.25f);

  // One knob of another effect recomputes every coefficient but keeps the filter states.
  const float z1 = fx.peaking.z1_left, z2 = fx.high_shelf.z2_right;
  s.delay.mix = 0.5f;
  run_track_effects(fx, s, &l, &r, 0);
  EXPECT_NE(fx.low_shelf.b0, 7.0f);
  EXPECT_NE(fx.attack_coef, 0.25f);
  EXPECT_EQ(fx.peaking.z1_left, z1);
  EXPECT_EQ(fx.high_shelf.z2_right, z2);
}

// The chain written out frame by frame in its stage order, with each formula taken left to right,
// as the oracle for the block-wise chain. Filter and compressor coefficients come from `fx` (the
// filter shapes are checked by their gains above); everything else is computed here.
struct ReferenceChain {
  TrackEffects fx;

  void run(const EffectSettings& s, float* left, float* right, size_t n, const TrackEffects& coefficients) {
    fx.low_shelf = copy_coefficients(fx.low_shelf, coefficients.low_shelf);
    fx.peaking = copy_coefficients(fx.peaking, coefficients.peaking);
    fx.high_shelf = copy_coefficients(fx.high_shelf, coefficients.high_shelf);
    const float k = 1.0f - 1.0f / std::max(s.comp.ratio, 1.0f);
    const float feedback = s.reverb.size * 0.28f + 0.7f;
    const float damp1 = s.reverb.damp * 0.4f;
    const float damp2 = 1.0f - damp1;
    const size_t len = fx.delay_left.size();
    size_t d = static_cast<size_t>(s.delay.time * 0.001f * fx.rate);
    d = d == 0 ? 1 : std::min(d, len - 1);
    for (size_t i = 0; i < n; ++i) {
      float l = left[i], r = right[i];
      if (s.eq.on) {
        for (StereoBiquad* f : {&fx.low_shelf, &fx.peaking, &fx.high_shelf}) {
          l = step(*f, l, f->z1_left, f->z2_left);
          r = step(*f, r, f->z1_right, f->z2_right);
        }
      }
      if (s.comp.on) {
        const float level = std::max(std::fabs(l), std::fabs(r));
        const float db = 20.0f * std::log10(std::max(level, 0.000001f));
        const float target = std::max(db - s.comp.threshold, 0.0f) * k;
        const float c = target <= fx.comp_envelope ? coefficients.release_coef : coefficients.attack_coef;
        fx.comp_envelope = (1.0f - c) * target + c * fx.comp_envelope;
        const float gain = std::pow(10.0f, (s.comp.makeup - fx.comp_envelope) / 20.0f);
        l *= gain;
        r *= gain;
      }
      if (s.reverb.on) {
        const float input = (l + r) * 0.015f;
        const float wet_left = side(fx.comb_left, fx.allpass_left, input, feedback, damp1, damp2);
        const float wet_right = side(fx.comb_right, fx.allpass_right, input, feedback, damp1, damp2);
        l += wet_left * s.reverb.mix * 3.0f;
        r += wet_right * s.reverb.mix * 3.0f;
      }
      if (s.delay.on) {
        const size_t at = (fx.delay_write + (len - d)) % len;
        const float read_left = fx.delay_left[at], read_right = fx.delay_right[at];
        fx.delay_left[fx.delay_write] = s.delay.feedback * read_right + l;
        fx.delay_right[fx.delay_write] = s.delay.feedback * read_left + r;
        fx.delay_write = (fx.delay_write + 1) % len;
        l += read_left * s.delay.mix;
        r += read_right * s.delay.mix;
      }
      left[i] = l;
      right[i] = r;
    }
  }

  static StereoBiquad copy_coefficients(StereoBiquad state, const StereoBiquad& c) {
    state.b0 = c.b0, state.b1 = c.b1, state.b2 = c.b2, state.a1 = c.a1, state.a2 = c.a2;
    return state;
  }
  static float step(const StereoBiquad& f, float x, float& z1, float& z2) {
    const float y = f.b0 * x + z1;
    z1 = f.b1 * x - f.a1 * y + z2;
    z2 = f.b2 * x - f.a2 * y;
    return y;
  }
  static float side(std::array<CombFilter, REVERB_COMBS>& combs, std::array<AllpassFilter, REVERB_ALLPASSES>& aps,
                    float input, float feedback, float damp1, float damp2) {
    float x = 0.0f;
    for (CombFilter& c : combs) {
      const float out = c.line[c.cursor];
      c.store = c.store * damp1 + out * damp2;
      c.line[c.cursor] = c.store * feedback + input;
      c.cursor = (c.cursor + 1) % c.line.size();
      x += out;
    }
    for (AllpassFilter& a : aps) {
      const float b = a.line[a.cursor];
      a.line[a.cursor] = b * 0.5f + x;
      a.cursor = (a.cursor + 1) % a.line.size();
      x = b - x;
    }
    return x;
  }
};

TEST(TrackEffects, ChainMatchesTheFrameByFrameStagesExactly) {
  // Knobs away from round values, so that a formula taken in another order rounds differently;
  // the second settings change one knob per effect and switch the equalizer off mid-stream.
  EffectSettings a;
  a.eq = {true, 4.5f, -3.25f, 730.0f, 2.75f};
  a.comp = {true, -27.0f, 4.5f, 3.0f, 85.0f, 5.5f};
  a.reverb = {true, 0.37f, 0.83f, 0.29f};
  a.delay = {true, 21.7f, 0.61f, 0.43f};
  EffectSettings b = a;
  b.eq.on = false;
  b.comp.ratio = 7.0f;
  b.reverb.mix = 0.71f;
  b.delay.time = 23.3f;
  const ScopedFlushDenormals flush;  // as the chain itself runs
  // Blocks of uneven lengths, down to one frame, so that the vector paths' stretches, line wraps
  // and ends all fall at varied places; at 8000 Hz the shortest lines are shorter than a block.
  const size_t blocks[] = {500, 1, 7, 64, 333, 2, 96};
  // Without the compressor the chain is exact; the compressor's block-wise logarithm and power
  // keep its output (and so everything after it) within 1e-5 of the frame-by-frame formulas.
  // The scalar and the vector paths both meet the formulas.
  for (const bool scalar : {false, true}) {
    SCOPED_TRACE(scalar ? "scalar" : "vector");
    force_scalar_math(scalar);
    for (const bool comp : {false, true}) {
      SCOPED_TRACE(comp);
      a.comp.on = b.comp.on = comp;
      const float tolerance = comp ? 1e-5f : 0.0f;
      for (float rate : {8000.0f, 44100.0f, 48000.0f}) {
        SCOPED_TRACE(rate);
        TrackEffects fx = make_track_effects(rate);
        ReferenceChain ref{make_track_effects(rate)};
        std::vector<float> l = noise(6000, 8), r = noise(6000, 9);
        std::vector<float> want_l = l, want_r = r;
        for (size_t p = 0, k = 0; p < l.size(); p += blocks[k++ % std::size(blocks)]) {
          const size_t n = std::min(blocks[k % std::size(blocks)], l.size() - p);
          const EffectSettings& s = p < 3000 ? a : b;
          run_track_effects(fx, s, l.data() + p, r.data() + p, n);
          ref.run(s, want_l.data() + p, want_r.data() + p, n, fx);
        }
        for (size_t i = 0; i < l.size(); ++i) {
          ASSERT_NEAR(l[i], want_l[i], tolerance) << i;
          ASSERT_NEAR(r[i], want_r[i], tolerance) << i;
        }
      }
    }
  }
  force_scalar_math(false);
}

TEST(TrackEffects, CompressorStaysWithinToleranceOfItsFormulas) {
  // Loud bursts over quiet passages, across the knobs' ranges: attack, hold and release of the
  // envelope, makeup up to its 24 dB maximum, and a level at the detector's floor.
  struct Case {
    float threshold, ratio, attack, release, makeup, loud;
  };
  const Case cases[] = {{-18, 3, 10, 100, 0, 1.0f},    {-60, 20, 1, 20, 24, 0.5f},
                        {0, 2, 100, 1000, 6, 4.0f},     {-40, 8, 0.1f, 1, 12, 1e-3f},
                        {-30, 1.5f, 5, 300, 3, 0.0f}};
  const ScopedFlushDenormals flush;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threshold);
    EffectSettings s;
    s.comp = {true, c.threshold, c.ratio, c.attack, c.release, c.makeup};
    std::vector<float> l = noise(20000, 3), r = noise(20000, 4);
    for (size_t i = 0; i < l.size(); ++i) {
      const float env = (i / 2500) % 2 ? c.loud : 0.01f;
      l[i] *= env;
      r[i] *= env * 0.7f;
    }
    std::vector<float> want_l = l, want_r = r;
    TrackEffects fx = make_track_effects(44100);
    ReferenceChain ref{make_track_effects(44100)};
    for (size_t p = 0; p < l.size(); p += 512) {
      const size_t n = std::min<size_t>(512, l.size() - p);
      run_track_effects(fx, s, l.data() + p, r.data() + p, n);
      ref.run(s, want_l.data() + p, want_r.data() + p, n, fx);
    }
    for (size_t i = 0; i < l.size(); ++i) {
      ASSERT_NEAR(l[i], want_l[i], 1e-5f) << i;
      ASSERT_NEAR(r[i], want_r[i], 1e-5f) << i;
    }
    EXPECT_NEAR(fx.comp_envelope, ref.fx.comp_envelope, 1e-4f);
  }
}

TEST(TrackEffects, NonFiniteSettingsKeepTheOutputFinite) {
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  for (float v : bad) {
    SCOPED_TRACE(v);
    EffectSettings s;
    s.eq = {true, v, v, v, v};
    s.comp = {true, v, v, v, v, v};
    s.reverb = {true, v, v, v};
    s.delay = {true, v, v, v};
    std::vector<float> l = noise(4096, 3), r = noise(4096, 4);
    TrackEffects fx = make_track_effects(44100);
    run_blocks(fx, s, l, r);
    for (size_t i = 0; i < l.size(); ++i) {
      ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << i;
    }
    EXPECT_TRUE(std::isfinite(fx.comp_envelope));
  }
  // Non-finite samples are dropped before they can stick in the lines: the tail after them is
  // exactly the tail of the same input with those samples silent.
  EffectSettings s;
  s.eq.on = s.comp.on = s.reverb.on = s.delay.on = true;
  std::vector<float> l = noise(2048, 5), r = noise(2048, 6);
  std::vector<float> clean_l = l, clean_r = r;
  l[100] = bad[0];
  r[200] = bad[1];
  clean_l[100] = clean_r[200] = 0.0f;
  TrackEffects a = make_track_effects(44100), b = make_track_effects(44100);
  run_blocks(a, s, l, r);
  run_blocks(b, s, clean_l, clean_r);
  EXPECT_EQ(l, clean_l);
  EXPECT_EQ(r, clean_r);
}

// Samples at the loudest the chain takes, with every knob where it gains the most, cannot
// overflow its state; samples beyond (1e38, the largest float) enter as silence.
TEST(TrackEffects, LoudestInputAtEveryKnobsEndKeepsTheStateFinite) {
  EffectSettings s;
  s.eq = {true, 15.0f, 15.0f, 5000.0f, 15.0f};
  s.comp = {true, 0.0f, 1.0f, 1.0f, 1000.0f, 24.0f};
  s.reverb = {true, 1.0f, 1.0f, 0.0f};
  s.delay = {true, 20.0f, 0.9f, 1.0f};
  std::vector<float> l(2 * 44100), r(l.size());
  for (size_t i = 0; i < l.size(); ++i) {
    // Held, then alternating: the low shelf's and the high shelf's boosts.
    l[i] = i < l.size() / 2 || i % 2 ? SAMPLE_LIMIT : -SAMPLE_LIMIT;
    r[i] = i % 97 == 0 ? (i % 2 ? 1e38f : -std::numeric_limits<float>::max()) : l[i];
  }
  for (bool scalar : {false, true}) {
    SCOPED_TRACE(scalar ? "portable" : "vector");
    force_scalar_math(scalar);
    std::vector<float> out_l = l, out_r = r;
    TrackEffects fx = make_track_effects(44100);
    run_blocks(fx, s, out_l, out_r);
    for (size_t i = 0; i < out_l.size(); ++i) ASSERT_TRUE(std::isfinite(out_l[i]) && std::isfinite(out_r[i])) << i;
    EXPECT_TRUE(test::effect_state_finite(fx));
  }
  force_scalar_math(false);
}

// However a state came to hold a value that is not finite, that effect starts again from
// silence: nothing but silence leaves a chain that had nothing else in it, also when the
// effect was off at first and is then switched on.
TEST(TrackEffects, AStateNoLongerFiniteStartsAgainFromSilence) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::pair<const char*, std::function<void(TrackEffects&, float)>> poisons[] = {
      {"comb line", [](TrackEffects& fx, float v) { fx.comb_left[3].line[100] = v; }},
      {"comb store", [](TrackEffects& fx, float v) { fx.comb_right[0].store = v; }},
      {"allpass line", [](TrackEffects& fx, float v) { fx.allpass_right[2].line[5] = v; }},
      {"delay line", [](TrackEffects& fx, float v) { fx.delay_right[30000] = v; }},
      {"filter state", [](TrackEffects& fx, float v) { fx.peaking.z1_left = v; }},
      {"compressor envelope", [](TrackEffects& fx, float v) { fx.comp_envelope = v; }},
  };
  for (bool scalar : {false, true}) {
    force_scalar_math(scalar);
    for (const auto& [where, poison] : poisons) {
      for (float v : {nan, inf, -inf}) {
        for (bool off_first : {false, true}) {
          SCOPED_TRACE(testing::Message() << where << " " << v << (off_first ? ", off first" : "")
                                          << (scalar ? ", portable" : ", vector"));
          EffectSettings s;
          s.eq.on = s.comp.on = s.reverb.on = s.delay.on = true;
          TrackEffects fx = make_track_effects(44100);
          poison(fx, v);
          std::vector<float> l(2 * 44100, 0.0f), r = l;
          if (off_first) {
            EffectSettings off;
            off.eq.on = true;  // the chain runs, the poisoned effects wait
            std::vector<float> l1(44100, 0.0f), r1 = l1;
            run_blocks(fx, off, l1, r1);
          }
          run_blocks(fx, s, l, r);
          EXPECT_TRUE(std::all_of(l.begin(), l.end(), [](float x) { return x == 0.0f; }));
          EXPECT_TRUE(std::all_of(r.begin(), r.end(), [](float x) { return x == 0.0f; }));
          EXPECT_TRUE(test::effect_state_finite(fx));
        }
      }
    }
  }
  force_scalar_math(false);
}

TEST(Decibels, FollowTheLibraryOverTheRangeAndBeyond) {
  std::vector<float> levels;
  for (float x = 1e-8f; x < 1e4f; x *= 1.0137f) levels.push_back(x);
  const float big = std::numeric_limits<float>::max();
  levels.insert(levels.end(), {0.0f, -0.5f, 1e31f, big});
  std::vector<float> right(levels.size(), 0.0f), db(levels.size()), portable_db(levels.size());
  right[1] = std::numeric_limits<float>::quiet_NaN();  // |left| then counts
  peak_db(levels.data(), right.data(), db.data(), levels.size());
  force_scalar_math(true);
  peak_db(levels.data(), right.data(), portable_db.data(), levels.size());
  force_scalar_math(false);
  for (size_t i = 0; i < levels.size(); ++i) {
    const float want = 20.0f * std::log10(std::max(std::fabs(levels[i]), 0.000001f));
    ASSERT_NEAR(db[i], want, 2e-5f + 1e-7f * std::fabs(want)) << levels[i];
  }
  std::vector<float> gains;
  for (float d = -200.0f; d < 60.0f; d += 0.37f) gains.push_back(d);
  gains.insert(gains.end(), {-800.0f, 800.0f, std::numeric_limits<float>::quiet_NaN()});
  std::vector<float> g = gains, portable_g = gains;
  db_to_gain(g.data(), g.size());
  force_scalar_math(true);
  db_to_gain(portable_g.data(), portable_g.size());
  force_scalar_math(false);
  // The processor's vector path and the portable one give the same bits.
  const auto bits = [](const std::vector<float>& v) {
    std::vector<uint32_t> b(v.size());
    std::memcpy(b.data(), v.data(), v.size() * sizeof(float));
    return b;
  };
  EXPECT_EQ(bits(db), bits(portable_db));
  EXPECT_EQ(bits(g), bits(portable_g));
  for (size_t i = 0; i + 3 < gains.size(); ++i) {
    const float want = std::pow(10.0f, gains[i] / 20.0f);
    // Both round dB / 20 (or its octaves) to a float first: 1e-8 relative per dB of input.
    ASSERT_NEAR(g[i], want, (2e-7f + 1e-8f * std::fabs(gains[i])) * want) << gains[i];
  }
  EXPECT_EQ(g[g.size() - 3], std::pow(10.0f, -40.0f));  // the library's own values outside the lanes' range
  EXPECT_EQ(g[g.size() - 2], std::pow(10.0f, 40.0f));
  EXPECT_TRUE(std::isnan(g.back()));
}

}  // namespace
}  // namespace quivertane
