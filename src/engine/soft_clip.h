#pragma once
// The output limiter of the live stream and the mixdown.
#include <cmath>

namespace quivertane {

// Unchanged below 0.8 in magnitude, then bends smoothly toward 1 and never exceeds it; NaN stays NaN.
inline float soft_clip(float x) {
  const float a = std::fabs(x);
  if (!(a >= 0.8f)) return x;  // also passes NaN through
  const float y = 0.8f + 0.2f * std::tanh((a - 0.8f) / 0.2f);
  return x < 0.0f ? -y : y;
}

}  // namespace quivertane
