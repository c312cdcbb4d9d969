#pragma once
// An axis-aligned rectangle in points, by its minimum and maximum corners.
#include <algorithm>
#include <limits>

namespace quivertane {

// A position in points.
struct Point {
  float x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  float min_x = std::numeric_limits<float>::infinity();
  float min_y = std::numeric_limits<float>::infinity();
  float max_x = -std::numeric_limits<float>::infinity();
  float max_y = -std::numeric_limits<float>::infinity();

  // From the top-left corner and a size.
  static Rect xywh(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }
  bool empty() const { return !(min_x <= max_x && min_y <= max_y); }
  float width() const { return max_x - min_x; }
  float height() const { return max_y - min_y; }
  bool contains(float x, float y) const { return x >= min_x && x < max_x && y >= min_y && y < max_y; }
  bool operator==(const Rect&) const = default;
};

// The part two rectangles share; empty when they do not meet.
inline Rect intersect(const Rect& a, const Rect& b) {
  return {std::max(a.min_x, b.min_x), std::max(a.min_y, b.min_y), std::min(a.max_x, b.max_x),
          std::min(a.max_y, b.max_y)};
}

}  // namespace quivertane
