#pragma once
// Measuring helpers for tests that check rendered sound: the level of a signal (RMS, peak)
// and the strength of one frequency in it (a single-bin DFT, with a Hann window against
// leakage). Samples are any contiguous container of float or double (a vector, a span);
// `channel` and `channels` pick one channel out of interleaved frames.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

namespace quivertane::test {

// Root mean square of one channel; 0 for no samples.
template <class Samples>
double rms(const Samples& x, size_t channel = 0, size_t channels = 1) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = channel; i < std::size(x); i += channels, ++n) sum += double(x[i]) * double(x[i]);
  return n ? std::sqrt(sum / double(n)) : 0.0;
}

// Largest magnitude of one channel; 0 for no samples.
template <class Samples>
double peak(const Samples& x, size_t channel = 0, size_t channels = 1) {
  double p = 0;
  for (size_t i = channel; i < std::size(x); i += channels) p = std::max(p, std::fabs(double(x[i])));
  return p;
}

// The samples multiplied by a Hann window of their length.
template <class Samples>
std::vector<double> hann_windowed(const Samples& x) {
  const size_t n = std::size(x);
  std::vector<double> w(n);
  for (size_t i = 0; i < n; ++i) w[i] = double(x[i]) * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n)));
  return w;
}

// Magnitude of the discrete Fourier transform of `x` at `hz` (any frequency, not only a bin
// centre). A full-scale sine of n samples gives about n / 2, or n / 4 once Hann-windowed.
template <class Samples>
double dft_magnitude(const Samples& x, double hz, double rate) {
  const std::complex<double> turn = std::polar(1.0, 2.0 * std::numbers::pi * hz / rate);
  std::complex<double> phasor = 1.0, sum = 0.0;
  for (size_t i = 0; i < std::size(x); ++i) {
    sum += double(x[i]) * phasor;
    phasor *= turn;
  }
  return std::abs(sum);
}

}  // namespace quivertane::test
