#pragma once
// The small square icon of an instrument's category, as a list of shapes so that its geometry
// can be checked without a window; category_icons_ui.cpp paints the list.
#include <array>
#include <vector>

#include "widgets/colors.h"
#include "model/instruments.h"
#include "platform/rect.h"

struct ImDrawList;

namespace quivertane {

// The colour of a category (0..8), from TRACK_COLORS; Drums & Percussion shares the first one with Keys.
Rgba category_color(InstrumentCategory c);

// One drawing step of an icon.
struct IconShape {
  enum class Kind { FilledRect, OutlineRect, Polyline, ClosedPolyline, Circle, Disc };
  Kind kind = Kind::FilledRect;
  std::vector<Point> points;  // rectangles: two corners; circles: the centre; lines: every point
  float radius = 0;           // corner radius of rectangles, radius of circles
  float thickness = 0;        // stroke width of outlines and lines
  Rgba color;
  bool operator==(const IconShape&) const = default;
};

// The wave functions of the wave icons: x in 0..1, values in about -1..1.
float wave_sine(float x);
float wave_decay(float x);
float wave_slow(float x);
float wave_slow_shifted(float x);
float wave_saw(float x);

// The 25 points of a wave icon over a w x h drawing box about `centre` (positive values go up).
std::array<Point, 25> category_wave_points(Point centre, float width, float height, float (*wave)(float));

// The shapes of instrument `id`'s icon in `square`, in painting order (the tile first).
std::vector<IconShape> category_icon_shapes(const Rect& square, InstrumentId id);

// Paints instrument `id`'s icon into `square`.
void paint_category_icon(ImDrawList* painter, const Rect& square, InstrumentId id);

}  // namespace quivertane
