/*
 * Maps volume values 0..1 to heights on a row's automation strip and back, clamping both ways. It
 * also snaps values near 0, 0.5 and 1, and finds the point nearest the pointer.
 */
#include "automation/automation_strip.h"

#include <algorithm>
#include <cmath>

namespace quivertane {

// Example: a strip with top 74 has a value area from 83 to 103 (20 px), so value 0.25 gives 103 −
// 20 × 0.25 = 98.
float automation_y_of_value(const AutomationStrip& s, float v) {
  return s.value_bottom() - (s.value_bottom() - s.value_top()) * std::min(std::max(v, 0.0f), 1.0f);
}

// The inverse mapping, clamped so that a pointer above or below the value area reads as 1 or 0.
float automation_value_at_y(const AutomationStrip& s, float y) {
  return std::min(std::max((s.value_bottom() - y) / (s.value_bottom() - s.value_top()), 0.0f), 1.0f);
}

float automation_magnet(float v, bool alt) {
  if (alt) return v;
  for (float m : {0.0f, 0.5f, 1.0f})
    if (std::fabs(v - m) < AUTOMATION_MAGNET) return m;
  return v;
}

std::optional<size_t> hit_automation_point(const std::vector<AutomationPoint>& points, const AutomationStrip& s,
                                           const AutomationAxis& axis, float x, float y) {
  std::optional<size_t> best;
  float best_d = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    // Pixel distance, using the same y mapping as painting so that hits match what is drawn.
    const float d = std::hypot(axis.x_of(points[i].beat) - x, automation_y_of_value(s, points[i].value) - y);
    // The strict < keeps the earlier index when two points are equally near.
    if (d <= AUTOMATION_HIT_RADIUS && (!best || d < best_d)) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

}  // namespace quivertane
