#include "effects/track_effects.h"

#include <algorithm>
#include <cmath>

#include "effects/decibels.h"
#include "model/numeric.h"
#include "platform/denormals.h"

namespace quivertane {

const std::array<float, 24> REVERB_TUNING = {
    1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617,  // left combs
    1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640,  // right combs (+23)
    556,  441,  341,  225,                           // left allpasses
    579,  464,  364,  248,                           // right allpasses (+23)
};

namespace {

// Frames the compressor converts at once (its scratch lives on the stack).
constexpr size_t COMPRESSOR_CHUNK = 256;

// Line sizes follow the rate, but a project file can bring any rate: above this one the lines
// would ask for gigabytes on the audio thread, so sizing stops growing here.
constexpr float MAX_LINE_RATE = 768000.0f;

float sizing_rate(float sr) { return sr > MAX_LINE_RATE ? MAX_LINE_RATE : sr; }  // NaN passes to the casts

size_t line_length(float tuning, float sr) {
  const size_t n = saturating_cast<size_t>(tuning * (sizing_rate(sr) / 44100.0f));
  return n > 0 ? n : 1;
}

size_t delay_line_length(float sr) { return saturating_cast<size_t>(sizing_rate(sr)) + 2; }

// The floats of the settings in key order, with their ranges from the key table.
std::array<float*, 15> numbers(EffectSettings& s) {
  return {&s.eq.low,         &s.eq.mid,     &s.eq.mid_freq,   &s.eq.high,      &s.comp.threshold,
          &s.comp.ratio,     &s.comp.attack, &s.comp.release, &s.comp.makeup,  &s.reverb.mix,
          &s.reverb.size,    &s.reverb.damp, &s.delay.time,   &s.delay.feedback, &s.delay.mix};
}

// A copy without NaN or infinities (NaN and -inf give the key's minimum, +inf its maximum, as
// setting the key would): one such value would otherwise poison the filter and line states for
// good. Finite values pass untouched, so the chain's own floors still apply to them.
EffectSettings finite_settings(const EffectSettings& in) {
  EffectSettings s = in;
  size_t slot = 0;
  for (float* f : numbers(s)) {
    while (EFFECT_PARAMS[slot].is_switch) ++slot;
    if (!std::isfinite(*f)) *f = clamp_nan_low(*f, EFFECT_PARAMS[slot].min, EFFECT_PARAMS[slot].max);
    ++slot;
  }
  return s;
}

// Normalises raw biquad coefficients by a0 into the filter, keeping its state.
void set_coefficients(StereoBiquad& f, double b0, double b1, double b2, double a0, double a1, double a2) {
  const float c[5] = {static_cast<float>(b0 / a0), static_cast<float>(b1 / a0),
                      static_cast<float>(b2 / a0), static_cast<float>(a1 / a0),
                      static_cast<float>(a2 / a0)};
  // A rate of 0 or NaN (possible only from a damaged file) leaves the filter passing through
  // instead of filling its state with NaN.
  for (float v : c)
    if (!std::isfinite(v)) {
      f.b0 = 1.0f;
      f.b1 = f.b2 = f.a1 = f.a2 = 0.0f;
      return;
    }
  f.b0 = c[0];
  f.b1 = c[1];
  f.b2 = c[2];
  f.a1 = c[3];
  f.a2 = c[4];
}

enum class Shelf { low, high };

void design_shelf(StereoBiquad& f, Shelf kind, double f0, double gain_db, double rate) {
  const double a = std::pow(10.0, gain_db / 40.0);
  const double w0 = static_cast<double>(TWO_PI_F) * f0 / rate;
  const double c = std::cos(w0);
  const double alpha = std::sin(w0) / 2.0 * std::sqrt(2.0);  // shelf slope 1
  const double k = 2.0 * std::sqrt(a) * alpha;
  if (kind == Shelf::low) {
    set_coefficients(f, a * ((a + 1) - (a - 1) * c + k), 2 * a * ((a - 1) - (a + 1) * c),
                     a * ((a + 1) - (a - 1) * c - k), (a + 1) + (a - 1) * c + k,
                     -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - k);
  } else {
    set_coefficients(f, a * ((a + 1) + (a - 1) * c + k), -2 * a * ((a - 1) + (a + 1) * c),
                     a * ((a + 1) + (a - 1) * c - k), (a + 1) - (a - 1) * c + k,
                     2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - k);
  }
}

void design_peaking(StereoBiquad& f, double f0, double gain_db, double rate) {
  const double a = std::pow(10.0, gain_db / 40.0);
  const double w0 = static_cast<double>(TWO_PI_F) * f0 / rate;
  const double c = std::cos(w0);
  const double alpha = std::sin(w0) / 2.0;  // Q = 1
  set_coefficients(f, 1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
}

void refresh_coefficients(TrackEffects& fx, const EffectSettings& s) {
  const double rate = fx.rate;
  const double limit = 0.45 * rate;
  design_shelf(fx.low_shelf, Shelf::low, 120.0, s.eq.low, rate);
  design_peaking(fx.peaking, std::min(static_cast<double>(s.eq.mid_freq), limit), s.eq.mid, rate);
  design_shelf(fx.high_shelf, Shelf::high, std::min(limit, 6000.0), s.eq.high, rate);
  fx.attack_coef = std::exp(-1.0f / (fx.rate * std::max(s.comp.attack, 0.1f) * 0.001f));
  fx.release_coef = std::exp(-1.0f / (fx.rate * std::max(s.comp.release, 1.0f) * 0.001f));
  fx.cached_settings = s;
}

// Transposed direct form II over one channel's state.
inline float biquad_step(const StereoBiquad& f, float x, float& z1, float& z2) {
  const float y = f.b0 * x + z1;
  z1 = f.b1 * x - f.a1 * y + z2;
  z2 = f.b2 * x - f.a2 * y;
  return y;
}

// The three bands in one pass: the six filter recurrences overlap in the CPU instead of
// running one after the other.
void run_equalizer(TrackEffects& fx, float* left, float* right, size_t n) {
  StereoBiquad lo = fx.low_shelf, mid = fx.peaking, hi = fx.high_shelf;
  for (size_t i = 0; i < n; ++i) {
    float l = left[i], r = right[i];
    l = biquad_step(lo, l, lo.z1_left, lo.z2_left);
    r = biquad_step(lo, r, lo.z1_right, lo.z2_right);
    l = biquad_step(mid, l, mid.z1_left, mid.z2_left);
    r = biquad_step(mid, r, mid.z1_right, mid.z2_right);
    l = biquad_step(hi, l, hi.z1_left, hi.z2_left);
    r = biquad_step(hi, r, hi.z1_right, hi.z2_right);
    left[i] = l;
    right[i] = r;
  }
  fx.low_shelf = lo;
  fx.peaking = mid;
  fx.high_shelf = hi;
}

// The detector's logarithm and the gain's power work on the whole block in vector lanes; only
// the envelope, which depends on the frame before, runs frame by frame in between.
void run_compressor(TrackEffects& fx, const CompressorParams& p, float* left, float* right, size_t n) {
  const float k = 1.0f - 1.0f / std::max(p.ratio, 1.0f);
  float db[COMPRESSOR_CHUNK];
  for (size_t at = 0; at < n; at += COMPRESSOR_CHUNK) {
    const size_t m = std::min(COMPRESSOR_CHUNK, n - at);
    float* l = left + at;
    float* r = right + at;
    peak_db(l, r, db, m);
    float env = fx.comp_envelope;
    for (size_t i = 0; i < m; ++i) {
      const float target = std::max(db[i] - p.threshold, 0.0f) * k;
      const float c = target <= env ? fx.release_coef : fx.attack_coef;
      env = (1.0f - c) * target + c * env;
      db[i] = p.makeup - env;  // now the gain in dB
    }
    fx.comp_envelope = env;
    db_to_gain(db, m);
    for (size_t i = 0; i < m; ++i) {
      l[i] *= db[i];
      r[i] *= db[i];
    }
  }
}

// One side's lines unpacked for a block: plain pointers, cursors and damping states in locals,
// so that writes into the lines cannot be taken to alias them.
struct ReverbSide {
  float* comb[REVERB_COMBS];
  size_t comb_len[REVERB_COMBS], comb_cur[REVERB_COMBS];
  float store[REVERB_COMBS];
  float* ap[REVERB_ALLPASSES];
  size_t ap_len[REVERB_ALLPASSES], ap_cur[REVERB_ALLPASSES];

  ReverbSide(std::array<CombFilter, REVERB_COMBS>& combs, std::array<AllpassFilter, REVERB_ALLPASSES>& allpasses) {
    for (size_t k = 0; k < REVERB_COMBS; ++k) {
      comb[k] = combs[k].line.data();
      comb_len[k] = combs[k].line.size();
      comb_cur[k] = combs[k].cursor;
      store[k] = combs[k].store;
    }
    for (size_t k = 0; k < REVERB_ALLPASSES; ++k) {
      ap[k] = allpasses[k].line.data();
      ap_len[k] = allpasses[k].line.size();
      ap_cur[k] = allpasses[k].cursor;
    }
  }

  void save(std::array<CombFilter, REVERB_COMBS>& combs, std::array<AllpassFilter, REVERB_ALLPASSES>& allpasses) const {
    for (size_t k = 0; k < REVERB_COMBS; ++k) {
      combs[k].cursor = comb_cur[k];
      combs[k].store = store[k];
    }
    for (size_t k = 0; k < REVERB_ALLPASSES; ++k) allpasses[k].cursor = ap_cur[k];
  }

  // One frame: the combs summed in order, then the allpasses in series; returns the wet sample.
  float step(float input, float feedback, float damp1, float damp2) {
    float x = 0.0f;
    for (size_t k = 0; k < REVERB_COMBS; ++k) {
      const float out = comb[k][comb_cur[k]];
      store[k] = store[k] * damp1 + out * damp2;
      comb[k][comb_cur[k]] = store[k] * feedback + input;
      if (++comb_cur[k] == comb_len[k]) comb_cur[k] = 0;
      x += out;
    }
    for (size_t k = 0; k < REVERB_ALLPASSES; ++k) {
      const float b = ap[k][ap_cur[k]];
      ap[k][ap_cur[k]] = b * 0.5f + x;
      if (++ap_cur[k] == ap_len[k]) ap_cur[k] = 0;
      x = b - x;
    }
    return x;
  }
};

// The lines come in whole sets: the first comb stands for the reverb, the left line for the delay.
bool has_reverb_lines(const TrackEffects& fx) { return !fx.comb_left[0].line.empty(); }
bool has_delay_lines(const TrackEffects& fx) { return !fx.delay_left.empty(); }

void add_reverb_lines(TrackEffects& fx) {
  for (size_t i = 0; i < REVERB_COMBS; ++i) {
    fx.comb_left[i].line.assign(line_length(REVERB_TUNING[i], fx.rate), 0.0f);
    fx.comb_right[i].line.assign(line_length(REVERB_TUNING[8 + i], fx.rate), 0.0f);
  }
  for (size_t i = 0; i < REVERB_ALLPASSES; ++i) {
    fx.allpass_left[i].line.assign(line_length(REVERB_TUNING[16 + i], fx.rate), 0.0f);
    fx.allpass_right[i].line.assign(line_length(REVERB_TUNING[20 + i], fx.rate), 0.0f);
  }
}

void add_delay_lines(TrackEffects& fx) {
  fx.delay_left.assign(delay_line_length(fx.rate), 0.0f);
  fx.delay_right.assign(delay_line_length(fx.rate), 0.0f);
}

void run_reverb(TrackEffects& fx, const ReverbParams& p, float* left, float* right, size_t n) {
  const float feedback = p.size * 0.28f + 0.7f;
  const float damp1 = p.damp * 0.4f;
  const float damp2 = 1.0f - damp1;
  ReverbSide side_l(fx.comb_left, fx.allpass_left), side_r(fx.comb_right, fx.allpass_right);
  for (size_t i = 0; i < n; ++i) {
    const float input = (left[i] + right[i]) * 0.015f;
    const float wl = side_l.step(input, feedback, damp1, damp2);
    const float wr = side_r.step(input, feedback, damp1, damp2);
    left[i] += wl * p.mix * 3.0f;  // left to right, as the wet amount is defined
    right[i] += wr * p.mix * 3.0f;
  }
  side_l.save(fx.comb_left, fx.allpass_left);
  side_r.save(fx.comb_right, fx.allpass_right);
}

void run_delay(TrackEffects& fx, const DelayParams& p, float* left, float* right, size_t n) {
  const size_t len = fx.delay_left.size();
  size_t d = saturating_cast<size_t>(p.time * 0.001f * fx.rate);
  d = d == 0 ? 1 : std::min(d, len - 1);
  const size_t offset = len - d;
  for (size_t i = 0; i < n; ++i) {
    size_t r = fx.delay_write + offset;
    if (r >= len) r -= len;
    const float rl = fx.delay_left[r], rr = fx.delay_right[r];
    fx.delay_left[fx.delay_write] = p.feedback * rr + left[i];
    fx.delay_right[fx.delay_write] = p.feedback * rl + right[i];
    if (++fx.delay_write == len) fx.delay_write = 0;
    left[i] += rl * p.mix;
    right[i] += rr * p.mix;
  }
}

}  // namespace

TrackEffects make_track_effects(float sample_rate) {
  TrackEffects fx = make_track_effects_without_lines(sample_rate);
  add_reverb_lines(fx);
  add_delay_lines(fx);
  return fx;
}

TrackEffects make_track_effects_without_lines(float sample_rate) {
  TrackEffects fx;
  fx.rate = sample_rate;
  return fx;
}

bool effect_lines_missing(const TrackEffects& fx, const EffectSettings& s) {
  return (s.reverb.on && !has_reverb_lines(fx)) || (s.delay.on && !has_delay_lines(fx));
}

void add_effect_lines(TrackEffects& fx, const EffectSettings& s) {
  if (s.reverb.on && !has_reverb_lines(fx)) add_reverb_lines(fx);
  if (s.delay.on && !has_delay_lines(fx)) add_delay_lines(fx);
}

void adopt_effect_lines(TrackEffects& fx, TrackEffects& donor) {
  if (!has_reverb_lines(fx) && has_reverb_lines(donor)) {
    // Lines never written are silent, so the cursors and filter stores start from zero too.
    for (size_t i = 0; i < REVERB_COMBS; ++i) {
      fx.comb_left[i].line.swap(donor.comb_left[i].line);
      fx.comb_right[i].line.swap(donor.comb_right[i].line);
    }
    for (size_t i = 0; i < REVERB_ALLPASSES; ++i) {
      fx.allpass_left[i].line.swap(donor.allpass_left[i].line);
      fx.allpass_right[i].line.swap(donor.allpass_right[i].line);
    }
  }
  if (!has_delay_lines(fx) && has_delay_lines(donor)) {
    fx.delay_left.swap(donor.delay_left);
    fx.delay_right.swap(donor.delay_right);
  }
}

bool any_effect_on(const EffectSettings& s) { return s.eq.on || s.comp.on || s.reverb.on || s.delay.on; }

void run_track_effects(TrackEffects& fx, const EffectSettings& settings, float* left, float* right,
                       size_t n) {
  // Reverb tails and filter states decay into subnormal floats, far slower to compute; the
  // mixdown runs this chain outside the audio callbacks, so it sets the flush itself.
  const ScopedFlushDenormals flush;
  // A NaN or infinite sample, from wherever it came, would stay in the lines and filter states
  // and silence the track for good; only finite input reaches them.
  for (size_t i = 0; i < n; ++i) {
    left[i] = finite_or(left[i], 0.0f);
    right[i] = finite_or(right[i], 0.0f);
  }
  const EffectSettings s = finite_settings(settings);
  // Defaulted == compares every switch and number; a changed one recomputes everything.
  if (!fx.cached_settings || *fx.cached_settings != s) refresh_coefficients(fx, s);
  // Each effect depends only on its input and its own state, so running them one after the
  // other over the block gives exactly the per-frame chain, with tighter loops.
  if (s.eq.on) run_equalizer(fx, left, right, n);
  if (s.comp.on) run_compressor(fx, s.comp, left, right, n);
  if (s.reverb.on && has_reverb_lines(fx)) run_reverb(fx, s.reverb, left, right, n);
  if (s.delay.on && has_delay_lines(fx)) run_delay(fx, s.delay, left, right, n);
}

}  // namespace quivertane
