/*
 * Turns the analyzer's sample ring, or a given block of samples, into dB bin magnitudes through a
 * Hann window and an in-place FFT, then maps those bins onto display points spaced logarithmically
 * from 20 Hz to analyzer_fmax. analyzer_step is the per-frame entry: it sizes the curves, reads
 * each band's level, adds the optional tilt and eases the smoothed and hold curves towards it. The
 * view state is kept between frames in the widget store through load_analyzer_view and
 * store_analyzer_view.
 */
#include "analyzer/spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/pitch.h"

namespace quivertane {

namespace {
constexpr float TWO_PI = 6.2831855f;
constexpr float MIN_RATE = 8000.0f;
constexpr float LOW_HZ = 20.0f;
constexpr float TARGET_MIN_DB = -90.0f, TARGET_MAX_DB = 12.0f;
constexpr float HOLD_FALL_DB_PER_S = 12.0f;
}  // namespace

AnalyzerViewState load_analyzer_view(const WidgetStore& store) {
  return store.get_or<AnalyzerViewState>(ANALYZER_VIEW_ID, AnalyzerViewState{});
}

void store_analyzer_view(WidgetStore& store, AnalyzerViewState state) {
  store.set(ANALYZER_VIEW_ID, std::move(state));
}

// Periodic form: dividing by N rather than N - 1 gives w[0] = 0 and w[2048] = 1, and the window
// sums to N / 2 = 2048.
const std::array<float, ANALYZER_FFT_SIZE>& hann_window() {
  // A function-local static is initialised exactly once, also when threads race to it.
  static const std::array<float, ANALYZER_FFT_SIZE> window = [] {
    std::array<float, ANALYZER_FFT_SIZE> w{};
    for (size_t i = 0; i < w.size(); ++i)
      w[i] = 0.5f - 0.5f * std::cos(static_cast<float>(i) * TWO_PI / static_cast<float>(ANALYZER_FFT_SIZE));
    return w;
  }();
  return window;
}

void fft_radix2(std::span<std::complex<float>> a) {
  const size_t n = a.size();
  // Bit reversal, with j tracking the reversed index of i; for n = 8, i = 1 pairs with j = 4 and i
  // = 3 with j = 6, and the i < j test swaps each pair only once.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Every block of a span uses the same twiddle sequence, so each twiddle serves all blocks
  // before it advances; the products are written out, as the library's operator* checks for
  // infinities on every call.
  const double pi2 = 6.283185307179586;
  for (size_t span = 2; span <= n; span <<= 1) {
    const double step_re = std::cos(-pi2 / static_cast<double>(span));
    const double step_im = std::sin(-pi2 / static_cast<double>(span));
    const size_t half = span / 2;
    double w_re = 1.0, w_im = 0.0;
    for (size_t k = 0; k < half; ++k) {
      for (size_t start = 0; start < n; start += span) {
        std::complex<float>& a0 = a[start + k];
        std::complex<float>& a1 = a[start + k + half];
        const double u_re = a0.real(), u_im = a0.imag();
        const double x_re = a1.real(), x_im = a1.imag();
        const double v_re = x_re * w_re - x_im * w_im, v_im = x_re * w_im + x_im * w_re;
        a0 = {static_cast<float>(u_re + v_re), static_cast<float>(u_im + v_im)};
        a1 = {static_cast<float>(u_re - v_re), static_cast<float>(u_im - v_im)};
      }
      const double next_re = w_re * step_re - w_im * step_im;
      w_im = w_re * step_im + w_im * step_re;
      w_re = next_re;
    }
  }
}

namespace {
void windowed_spectrum_db(std::array<std::complex<float>, ANALYZER_FFT_SIZE>& data,
                          std::array<float, ANALYZER_BINS>& out) {
  fft_radix2(data);
  for (size_t k = 0; k < ANALYZER_BINS; ++k) {
    const float re = data[k].real(), im = data[k].imag();
    // A full-scale sine on a bin reaches a magnitude of sum(w) / 2 = 1024, so dividing by 1024
    // puts it at 0 dB; the 1e-9 holds silence at -180 dB instead of minus infinity.
    out[k] = 20.0f * std::log10(std::sqrt(re * re + im * im) / 1024.0f + 1e-9f);
  }
}
}  // namespace

void ring_spectrum_db(const AnalyzerBuffer& buffer, std::array<float, ANALYZER_BINS>& out) {
  const std::array<float, ANALYZER_FFT_SIZE>& w = hann_window();
  const uint64_t count = buffer.write_count.load(std::memory_order_relaxed);
  // The counter is read only once, so every sample in the loop below uses the same start, even
  // while the writer moves on.
  const size_t start = static_cast<size_t>((count + ANALYZER_FFT_SIZE) % ANALYZER_RING);
  std::array<std::complex<float>, ANALYZER_FFT_SIZE> data;
  for (size_t k = 0; k < ANALYZER_FFT_SIZE; ++k)
    data[k] = buffer.samples[(start + k) % ANALYZER_RING].load(std::memory_order_relaxed) * w[k];
  windowed_spectrum_db(data, out);
}

void samples_spectrum_db(std::span<const float, ANALYZER_FFT_SIZE> samples,
                         std::array<float, ANALYZER_BINS>& out) {
  const std::array<float, ANALYZER_FFT_SIZE>& w = hann_window();
  std::array<std::complex<float>, ANALYZER_FFT_SIZE> data;
  for (size_t k = 0; k < ANALYZER_FFT_SIZE; ++k) data[k] = samples[k] * w[k];
  windowed_spectrum_db(data, out);
}

float analyzer_fmax(float sample_rate) {
  // Rates below 8 kHz count as 8 kHz. At 44.1 kHz, 0.49 x 44100 = 21609 Hz is capped at 20000; at
  // 8 kHz the top is 3920 Hz.
  return std::min(0.5f * std::max(sample_rate, MIN_RATE) * 0.98f, 20000.0f);
}

size_t display_points(float plot_width) {
  const float half = std::trunc(plot_width / 2.0f);
  return half > 8.0f ? static_cast<size_t>(half) : 8;
}

Band display_band(size_t i, size_t n, float fmax) {
  const float r = fmax / LOW_HZ;
  const float fn = static_cast<float>(n);
  // Neighbouring bands share their edges, so the n bands tile 20 Hz to fmax, each spanning the
  // same ratio r^(1/n), about 1.047 for n = 150 and fmax = 20 kHz.
  return {LOW_HZ * std::pow(r, static_cast<float>(i) / fn), LOW_HZ * std::pow(r, static_cast<float>(i + 1) / fn)};
}

float band_level(std::span<const float, ANALYZER_BINS> m, Band band, float sample_rate) {
  const float per_hz = static_cast<float>(ANALYZER_FFT_SIZE) / std::max(sample_rate, MIN_RATE);
  const float b_lo = band.lo * per_hz, b_hi = band.hi * per_hz;
  constexpr float last = static_cast<float>(ANALYZER_BINS - 1);
  // At 48 kHz a bin is 11.7 Hz wide, so the 20 to 20.9 Hz band covers bins 1.71 to 1.78; its
  // centre, 1.745, blends bin 1 with about 75 % of bin 2. Capping k at last - 1 keeps k + 1 inside
  // the array.
  if (b_hi - b_lo < 1.0f) {
    const float c = (b_lo + b_hi) / 2.0f;
    const float k = std::min(std::floor(c), last - 1.0f);
    const float t = c - k;
    const size_t ki = static_cast<size_t>(std::max(k, 0.0f));
    return (1.0f - t) * m[ki] + t * m[ki + 1];
  }
  // A band at least one bin wide always has ceil(lo) <= floor(hi), so the range below holds at
  // least one bin.
  const size_t first = static_cast<size_t>(std::min(std::ceil(b_lo), last));
  const size_t end = static_cast<size_t>(std::min(std::floor(b_hi), last));
  float v = m[first];
  for (size_t k = first + 1; k <= end; ++k) v = std::max(v, m[k]);
  return v;
}

float tilt_db(Band band) { return 4.5f * std::log2(std::sqrt(band.lo * band.hi) / 1000.0f); }

float analyzer_target(float level_db) {
  if (!std::isfinite(level_db)) return TARGET_MIN_DB;
  return std::clamp(level_db, TARGET_MIN_DB, TARGET_MAX_DB);
}

void analyzer_step(AnalyzerViewState& state, std::span<const float, ANALYZER_BINS> bins_db, size_t n,
                   float sample_rate, float dt) {
  // A new point count means the plot was resized, so both curves restart at the floor rather than
  // keep points that belong to other bands.
  if (state.smoothed_db.size() != n) {
    state.smoothed_db.assign(n, ANALYZER_FLOOR_DB);
    state.hold_db.assign(n, ANALYZER_FLOOR_DB);
  }
  dt = std::clamp(dt, 0.001f, 0.1f);
  // At 60 frames per second (dt = 0.0167), k_rise is 0.57 and k_fall is 0.93, so a rising point
  // covers 43 % of its gap per frame and a falling one 7 %.
  const float k_rise = std::exp(-dt / 0.03f), k_fall = std::exp(-dt / 0.22f);
  const float fmax = analyzer_fmax(sample_rate);
  for (size_t i = 0; i < n; ++i) {
    const Band band = display_band(i, n, fmax);
    float v = band_level(bins_db, band, sample_rate);
    if (state.tilt) v += tilt_db(band);
    const float target = analyzer_target(v);
    float& s = state.smoothed_db[i];
    const float k = target > s ? k_rise : k_fall;
    s = s + (1.0f - k) * (target - s);
    float& h = state.hold_db[i];
    // The hold jumps to the smoothed value whenever that is higher; otherwise it falls 12 dB/s,
    // which is 0.2 dB per frame at 60 fps, and stops at -80.
    h = h < s ? s : std::max(h - HOLD_FALL_DB_PER_S * dt, ANALYZER_FLOOR_DB);
  }
}

bool analyzer_wants_frame(const AnalyzerViewState& state) {
  for (float s : state.smoothed_db)
    if (s > -79.5f) return true;
  if (state.hold)
    for (float h : state.hold_db)
      if (h > ANALYZER_FLOOR_DB) return true;
  return false;
}

float frequency_x(float f, float fmax, float width) {
  return std::log(f / LOW_HZ) / std::log(fmax / LOW_HZ) * width;
}

float frequency_at(float t, float fmax) { return LOW_HZ * std::pow(fmax / LOW_HZ, t); }

std::string frequency_text(float f) {
  char buf[32];
  if (f >= 1000.0f)
    std::snprintf(buf, sizeof buf, "%.2f kHz", static_cast<double>(f / 1000.0f));
  else
    std::snprintf(buf, sizeof buf, "%.0f Hz", static_cast<double>(f));
  return buf;
}

std::string note_text(float f) {
  const double key = std::round(12.0 * std::log2(static_cast<double>(f) / 440.0) + 69.0);
  if (!std::isfinite(key)) return "";
  // Clamping before the cast keeps extreme frequencies within range of long. Floor division gives
  // negative keys the octave below, so key -1 is in octave -2, while 440 Hz (key 69) lands in
  // octave 4.
  const long n = static_cast<long>(std::clamp(key, -1.0e6, 1.0e6));
  const long octave = static_cast<long>(std::floor(static_cast<double>(n) / 12.0)) - 1;
  return std::string(NOTE_NAMES[pitch_class(n)]) + std::to_string(octave);
}

std::string analyzer_readout(float f, float level_db) {
  char level[32];
  std::snprintf(level, sizeof level, "%.1f dB", static_cast<double>(level_db));
  return frequency_text(f) + "  " + note_text(f) + "  " + level;
}

}  // namespace quivertane
