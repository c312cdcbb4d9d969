#include "engine/vector_math.h"

#include <cmath>

namespace quivertane {

void sines_at(const float* omega, float t, float* out, int n) {
  for (int j = 0; j < n; ++j) out[j] = std::sin(omega[j] * t);
}

void decays_at(const float* rate, float t, float* out, int n) {
  for (int j = 0; j < n; ++j) out[j] = std::exp(-rate[j] * t);
}

bool vector_math_active() { return false; }
void force_scalar_math(bool) {}

}  // namespace quivertane
