#pragma once
// Sums of weighted, decaying sines for all partials of one frame at once. Each partial's
// argument (omega x t) and decay argument (rate x t) are rounded to 32-bit floats exactly as
// the scalar formulas round them; on the 8-lane path only the sine and the exponential that
// follow are approximated (about 1e-7), and the sum is taken in a different order. Which path
// runs is platform/math_path.h's choice.
#include "platform/math_path.h"

namespace quivertane {

// sum over j < n of amp[j] x exp(-rate[j] x t) x sin(omega[j] x t); without `rate`, no decay.
// The arrays are readable (zero-padded) up to n rounded up to a multiple of 8.
float sine_sum(const float* omega, const float* amp, const float* rate, int n, float t);

// out[j] = sin(omega[j] x t) for the 8 entries of omega (fixed-pitch sines of one frame).
void sines8(const float* omega, float t, float* out);

// The release of frames at times t[0..n): x[j] = x[j] x exp(-(t[j] - since) x rate), up to
// the first frame whose factor falls below `floor`; returns that frame's index (n if none).
int apply_release(const float* t, float since, float rate, float floor, float* x, int n);

}  // namespace quivertane
