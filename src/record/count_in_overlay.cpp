#include "record/count_in_overlay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/numeric.h"

namespace quivertane {
namespace {

uint8_t channel(double x) {
  const double r = std::floor(x + 0.5);  // nearest, halves upward
  return static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
}

// A premultiplied colour faded by `k`: every channel, alpha included, times k.
Rgba faded(Rgba c, double k) { return {channel(c.r * k), channel(c.g * k), channel(c.b * k), channel(c.a * k)}; }

}  // namespace

CountInOverlay count_in_overlay(double beats) {
  const uint32_t n = saturating_cast<uint32_t>(std::floor(beats));
  const uint32_t m = std::min<uint32_t>(n, 2);
  const double f = std::clamp(beats - m, 0.0, 1.0);  // NaN stays NaN: guarded below
  const double fade = std::isnan(f) ? 0.0 : f;
  const double k = 1.0 - 0.35 * fade;
  CountInOverlay o;
  o.digit = std::to_string(3 - m);
  o.digit_size = static_cast<float>(340.0 - 90.0 * fade);
  o.digit_color = faded(count_in_colors::DIGIT, k);
  for (uint32_t i = 0; i < 3; ++i) o.dots[i] = i <= n ? count_in_colors::DOT_LIT : count_in_colors::DOT_OFF;
  return o;
}

}  // namespace quivertane
