#pragma once
// The spectrum of the master output as the analyzer shows it: the window, the FFT, the bands
// of the logarithmic axis, tilt, smoothing, the peak-hold curve and the pointer readout.
// Pure functions; spectrum_analyzer_ui.cpp paints what they compute.
#include <array>
#include <complex>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "engine/engine_shared.h"
#include "platform/widget_store.h"

namespace quivertane {

inline constexpr size_t ANALYZER_FFT_SIZE = 4096;
inline constexpr size_t ANALYZER_BINS = ANALYZER_FFT_SIZE / 2;
inline constexpr float ANALYZER_FLOOR_DB = -80.0f;  // bottom of the plot and of the hold curve

// The analyzer's display state, kept between frames in the temporary store.
struct AnalyzerViewState {
  std::vector<float> smoothed_db;  // displayed level per display point
  std::vector<float> hold_db;      // peak-hold level per display point
  bool tilt = false;
  bool hold = true;
};
inline constexpr WidgetId ANALYZER_VIEW_ID = widget_id("quivertane.analyzer.view");

AnalyzerViewState load_analyzer_view(const WidgetStore& store);
void store_analyzer_view(WidgetStore& store, AnalyzerViewState state);

// The periodic Hann window of 4096 points, built once (thread-safe) on first use.
const std::array<float, ANALYZER_FFT_SIZE>& hann_window();

// In-place radix-2 FFT of a power-of-two length: bit reversal, then butterflies whose twiddle
// advances by complex multiplication in 64-bit floats; the data stays in 32-bit floats.
void fft_radix2(std::span<std::complex<float>> data);

// Bin magnitudes in dB (0 dB: a full-scale sine on a bin) of the newest 4096 samples of the
// ring, windowed. Reads the write counter once and takes no lock.
void ring_spectrum_db(const AnalyzerBuffer& buffer, std::array<float, ANALYZER_BINS>& out);
// The same from 4096 samples given oldest first.
void samples_spectrum_db(std::span<const float, ANALYZER_FFT_SIZE> samples,
                         std::array<float, ANALYZER_BINS>& out);

// Top of the frequency axis: min(0.49 x max(rate, 8000), 20000) Hz.
float analyzer_fmax(float sample_rate);
// Number of display points of a plot `plot_width` wide: max(trunc(w / 2), 8).
size_t display_points(float plot_width);

// The frequency band of display point i of n, in Hz.
struct Band {
  float lo = 0, hi = 0;
};
Band display_band(size_t i, size_t n, float fmax);
// Raw level of a band over the bin magnitudes: interpolated at its centre when it spans less
// than one bin, else the loudest bin inside it.
float band_level(std::span<const float, ANALYZER_BINS> bins_db, Band band, float sample_rate);
// +4.5 dB per octave around 1 kHz, at the band's geometric centre.
float tilt_db(Band band);
// What the smoothed curve moves to: clamped to -90..12; a value that is not finite counts as
// -90 (the output may hold NaN, which would otherwise stay in the curve for good).
float analyzer_target(float level_db);

// Moves every display point one frame of `dt` seconds towards the bands of `bins_db`:
// resizes both curves to n points of -80 when n changed, rises with a 30 ms and falls with a
// 220 ms time constant, and the hold curve falls 12 dB/s down to -80.
void analyzer_step(AnalyzerViewState& state, std::span<const float, ANALYZER_BINS> bins_db,
                   size_t n, float sample_rate, float dt);

// Whether the curves still move on their own: the curve has not decayed to the floor, or
// (with Hold on) a hold value is still falling.
bool analyzer_wants_frame(const AnalyzerViewState& state);

// Position of frequency f on an axis from 20 Hz to fmax spread over `width`, from its left.
float frequency_x(float f, float fmax, float width);
// Frequency at fraction t (0..1) of the axis.
float frequency_at(float t, float fmax);

// "440 Hz" below 1 kHz, "1.00 kHz" from there on.
std::string frequency_text(float f);
// The nearest note's name and octave: 440 Hz is "A4".
std::string note_text(float f);
// "440 Hz  A4  -23.4 dB".
std::string analyzer_readout(float f, float level_db);

// Drawing (spectrum_analyzer_ui.cpp).
struct GuiContext;

// The framed master panel, W x H at the cursor: the master header row over the analyzer row.
// The peaks are the output's linear peaks since the last frame.
void master_analyzer_frame(GuiContext& ctx, float width, float height, AnalyzerViewState& state,
                           const AnalyzerBuffer* buffer, float left_peak, float right_peak);
// The analyzer row, `width` wide and `height` tall at the cursor: the plot with its grid,
// curves and readout, the two master meters and their dB scale.
void spectrum_analyzer(GuiContext& ctx, const AnalyzerBuffer* buffer, float width, float height,
                       AnalyzerViewState& state, float left_peak, float right_peak);

}  // namespace quivertane
