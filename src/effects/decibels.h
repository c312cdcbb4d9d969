#pragma once
// Decibel conversions of whole blocks at once, eight frames per step: the compressor's
// per-frame logarithm and power, vectorised. Within a few 1e-7 (relative) of the C library's
// log10f and powf over the compressor's range; values outside it take the library's path.
// The AVX2 path runs where platform/math_path.h's vector_math_active() says; it gives the same
// bits as the portable one.
#include <cstddef>

#include "platform/math_path.h"

namespace quivertane {

// db[i] = 20 log10(max(max(|left[i]|, |right[i]|), 0.000001)); |left| where |right| is NaN.
void peak_db(const float* left, const float* right, float* db, size_t n);

// gain[i] = 10^(db[i] / 20), in place.
void db_to_gain(float* db, size_t n);

}  // namespace quivertane
