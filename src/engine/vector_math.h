#pragma once
// Batches of sines and decays evaluated for many partials of one frame at once. The product
// of each rate with t is rounded to a 32-bit float exactly as a scalar expression would be;
// only the function that follows is approximated (to about 1e-7) on the vector path.
namespace quivertane {

// out[j] = sin(omega[j] * t) for j < n.
void sines_at(const float* omega, float t, float* out, int n);
// out[j] = exp(-rate[j] * t) for j < n.
void decays_at(const float* rate, float t, float* out, int n);

// Whether the batches above run on the 8-lane path (chosen once from the processor).
bool vector_math_active();
// Forces the exact scalar path (true) or returns to the processor's choice (false); for tests
// and for regenerating reference renders. Not for the audio thread while it renders.
void force_scalar_math(bool scalar);

}  // namespace quivertane
