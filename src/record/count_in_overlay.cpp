#include "record/count_in_overlay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/numeric.h"

namespace quivertane {
namespace {

constexpr PremultipliedColor ACCENT{0, 122, 255, 255};
constexpr PremultipliedColor DOT_OFF{0, 37, 77, 77};

uint8_t channel(double x) {
  const double r = std::floor(x + 0.5);  // nearest, halves upward
  return static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
}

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
  o.digit_color = {0, channel(122.0 * k), channel(255.0 * k), channel(255.0 * k)};
  for (uint32_t i = 0; i < 3; ++i) o.dots[i] = i <= n ? ACCENT : DOT_OFF;
  return o;
}

}  // namespace quivertane
