#pragma once
// A fill painted only where it stays in view: the opaque shapes painted over it later leave
// parts of it that no one sees, and on software drawing every pixel painted costs. The parts
// are worked out here on whole pixels; widgets/covered_fill_ui.h paints a fill under them.
#include <array>
#include <span>
#include <vector>

#include "platform/rect.h"

namespace quivertane {

// `area` less `covered`, as disjoint rectangles on whole pixels, top to bottom: `area` is
// widened to whole pixels, and a covered rectangle counts only the whole pixels it holds (a
// pixel is covered when its centre is, so an opaque shape drawn later paints it whole). Bands
// of one height with the same gaps come out as one rectangle each.
std::vector<Rect> uncovered_parts(const Rect& area, std::span<const Rect> covered);

// What a filled rounded rectangle paints solid: the rectangle less its corners' squares and
// the smoothed rim along its outline (half a pixel each side).
std::array<Rect, 2> solid_interior(const Rect& r, float rounding);

}  // namespace quivertane
