#pragma once
// A fill painted only where the opaque shapes drawn over it later leave it in view (the parts
// from widgets/covered_fill.h). Include only from drawing code.
#include <cmath>
#include <span>

#include <imgui.h>

#include "widgets/covered_fill.h"

namespace quivertane {

// Set by tests to paint every such fill whole: the picture the parts must give again.
inline bool g_paint_fills_whole = false;

// Calls `paint`, which draws into `dl`, once under each part of `area` that `covered` leaves,
// that part being the clip rectangle within the current one. A current clip off whole pixels
// gets the fill whole: the renderer's scissor would not join the parts edge to edge there.
template <class Paint>
void paint_uncovered(ImDrawList* dl, const Rect& area, std::span<const Rect> covered, Paint paint) {
  const ImVec2 c0 = dl->GetClipRectMin(), c1 = dl->GetClipRectMax();
  const bool whole_pixels =
      c0.x == std::floor(c0.x) && c0.y == std::floor(c0.y) && c1.x == std::floor(c1.x) && c1.y == std::floor(c1.y);
  if (g_paint_fills_whole || !whole_pixels) return paint();
  for (const Rect& whole : uncovered_parts(area, covered)) {
    const Rect part = intersect(whole, {c0.x, c0.y, c1.x, c1.y});
    if (!(part.min_x < part.max_x && part.min_y < part.max_y)) continue;
    dl->PushClipRect(ImVec2(part.min_x, part.min_y), ImVec2(part.max_x, part.max_y), true);
    paint();
    dl->PopClipRect();
  }
}

}  // namespace quivertane
