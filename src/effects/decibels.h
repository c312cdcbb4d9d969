#pragma once
// Decibel conversions of whole blocks at once, eight frames per step: the compressor's
// per-frame logarithm and power, vectorised. Within a few 1e-7 (relative) of the C library's
// log10f and powf over the compressor's range; values outside it take the library's path.
// Also the switch between the effects' AVX2 and portable paths.
#include <cstddef>

namespace quivertane {

// db[i] = 20 log10(max(max(|left[i]|, |right[i]|), 0.000001)); |left| where |right| is NaN.
void peak_db(const float* left, const float* right, float* db, size_t n);

// gain[i] = 10^(db[i] / 20), in place.
void db_to_gain(float* db, size_t n);

// Whether the effects run their vector paths on AVX2 (chosen once from the processor); every
// path gives the same bits.
bool effect_lanes_active();
// Forces the portable paths (true) or returns to the processor's choice (false); for tests,
// never while a render runs.
void force_scalar_effects(bool scalar);

}  // namespace quivertane
