/*
 * Builds each instrument category's icon as a plain list of shapes in paint order. A translucent
 * tile covers the whole square first, then the category's figure is drawn in its colour inside a
 * box 0.56 of the width by 0.46 of the height about the centre. Wave figures sample one of the
 * wave functions through category_wave_points; the other figures are bars, a ring or polygons
 * placed by fractions of that box.
 */
#include "widgets/category_icons.h"

#include <cmath>

namespace quivertane {
namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float STROKE = 1.8f;

// Scales a colour channel and rounds half up: 200 × 0.45 + 0.5 = 90.5, truncated to 90.
uint8_t scaled(uint8_t channel, float factor) {
  return static_cast<uint8_t>(std::trunc(static_cast<float>(channel) * factor + 0.5f));
}

IconShape rect_shape(IconShape::Kind kind, Point a, Point b, float radius, Rgba c, float thickness = 0) {
  return IconShape{kind, {a, b}, radius, thickness, c};
}

IconShape wave_shape(Point c, float w, float h, float (*wave)(float), Rgba color) {
  const auto pts = category_wave_points(c, w, h, wave);
  return IconShape{IconShape::Kind::Polyline, {pts.begin(), pts.end()}, 0, STROKE, color};
}

}  // namespace

// Categories wrap around the palette by remainder, so any category number gets a colour.
Rgba category_color(InstrumentCategory c) { return TRACK_COLORS[c % TRACK_COLORS.size()]; }

float wave_sine(float x) { return std::sin(TWO_PI * x); }
float wave_decay(float x) { return std::sin(TWO_PI * 3 * x) * (1 - x); }
float wave_slow(float x) { return std::sin(TWO_PI * 1.5f * x); }
float wave_slow_shifted(float x) { return std::sin(TWO_PI * 1.5f * x + 1.2f); }
// 2x minus its truncation is the fraction of 2x, so the saw ramps from -1 to 1 twice over 0..1; at
// x = 0.25 it gives 2 × 0.5 - 1 = 0.
float wave_saw(float x) { return 2 * (2 * x - std::trunc(2 * x)) - 1; }

std::array<Point, 25> category_wave_points(Point c, float w, float h, float (*wave)(float)) {
  std::array<Point, 25> pts;
  for (int i = 0; i < 25; ++i) {
    const float t = static_cast<float>(i) / 24.0f;
    // t steps by 1/24, so the 25 points run from edge to edge of the box; y subtracts the wave
    // because screen y grows downward.
    pts[i] = {c.x - w / 2 + t * w, c.y - wave(t) * h / 2};
  }
  return pts;
}

std::vector<IconShape> category_icon_shapes(const Rect& q, InstrumentId id) {
  using K = IconShape::Kind;
  // An id past the instrument table draws as category 0 instead of being looked up.
  const InstrumentCategory k = id < INSTRUMENT_COUNT ? instrument_category(id) : 0;
  const Rgba color = category_color(k);
  const Point c{(q.min_x + q.max_x) / 2, (q.min_y + q.max_y) / 2};
  const float w = 0.56f * q.width(), h = 0.46f * q.height();
  std::vector<IconShape> out;
  out.push_back(rect_shape(K::FilledRect, {q.min_x, q.min_y}, {q.max_x, q.max_y}, 10, with_alpha(color, 40)));
  switch (k) {
    case 0:  // keys: three bars
      for (int i = 0; i < 3; ++i) {
        // Each bar takes a third of the box, inset 0.8 on both sides, so neighbours leave a 1.6
        // gap.
        const float x = c.x - w / 2 + static_cast<float>(i) * w / 3 + 0.8f;
        out.push_back(rect_shape(K::FilledRect, {x, c.y - h / 2}, {x + w / 3 - 1.6f, c.y + h / 2}, 1.5f, color));
      }
      break;
    case 1: {  // organ pipes on one base line
      constexpr float HEIGHTS[4] = {0.55f, 0.85f, 1.0f, 0.7f};
      for (int i = 0; i < 4; ++i) {
        const float x = c.x - w / 2 + static_cast<float>(i) * w / 4 + 0.8f;
        out.push_back(rect_shape(K::FilledRect, {x, c.y + h / 2 - HEIGHTS[i] * h}, {x + w / 4 - 1.6f, c.y + h / 2},
                                 1.5f, color));
      }
      break;
    }
    case 2: out.push_back(wave_shape(c, w, h, wave_saw, color)); break;
    case 3: out.push_back(wave_shape(c, w, h, wave_sine, color)); break;
    case 4: out.push_back(wave_shape(c, w, h, wave_decay, color)); break;
    case 5: {
      out.push_back(wave_shape(c, w, h, wave_slow, color));
      // The second, phase-shifted wave scales every channel, alpha included, to 0.45, so it reads
      // dimmer than the first.
      const Rgba faded{scaled(color.r, 0.45f), scaled(color.g, 0.45f), scaled(color.b, 0.45f), scaled(color.a, 0.45f)};
      out.push_back(wave_shape(c, w, h, wave_slow_shifted, faded));
      break;
    }
    case 6:  // a bell: ring and clapper
      out.push_back(IconShape{K::Circle, {c}, h / 2, STROKE, color});
      out.push_back(IconShape{K::Disc, {c}, 2.2f, 0, color});
      break;
    case 7:  // a horn opening to the right
      out.push_back(IconShape{K::ClosedPolyline,
                              {{c.x - w / 2, c.y - 0.14f * h},
                               {c.x, c.y - 0.14f * h},
                               {c.x + w / 2, c.y - h / 2},
                               {c.x + w / 2, c.y + h / 2},
                               {c.x, c.y + 0.14f * h},
                               {c.x - w / 2, c.y + 0.14f * h}},
                              0, STROKE, color});
      break;
    // Category 8 and any larger value land here. The drum body is centred 0.18h below the box
    // centre and is 0.62h tall; the two sticks cross above it.
    default: {  // a drum with two sticks
      const float dy = c.y + 0.18f * h, half_h = 0.31f * h;
      out.push_back(rect_shape(K::OutlineRect, {c.x - w / 2, dy - half_h}, {c.x + w / 2, dy + half_h}, 4, color, STROKE));
      out.push_back(IconShape{K::Polyline, {{c.x - 0.35f * w, c.y - 0.55f * h}, {c.x + 0.05f * w, c.y - 0.02f * h}},
                              0, STROKE, color});
      out.push_back(IconShape{K::Polyline, {{c.x + 0.35f * w, c.y - 0.55f * h}, {c.x - 0.05f * w, c.y - 0.02f * h}},
                              0, STROKE, color});
      break;
    }
  }
  return out;
}

}  // namespace quivertane
