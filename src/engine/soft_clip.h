#pragma once
// The output limiter of the live stream and the mixdown.
#include <cmath>

namespace quivertane {

// Unchanged below 0.8 in magnitude, then bends smoothly toward 1 and never exceeds it. NaN, which
// the renderer's guards keep out of the mix, leaves as silence: it must never reach a device.
inline float soft_clip(float x) {
  const float a = std::fabs(x);
  if (a < 0.8f) return x;
  if (a != a) return 0.0f;
  const float y = 0.8f + 0.2f * std::tanh((a - 0.8f) / 0.2f);
  return x < 0.0f ? -y : y;
}

}  // namespace quivertane
