#pragma once
// 1 px lines on whole pixels. A toolkit line of width 1 at a fractional place covers two pixel
// rows at half strength each; these fill exactly one row or column, so the screen shows the
// line's own colour. Include only from drawing code.
#include <cmath>

#include <imgui.h>

namespace quivertane {

// The pixel row that holds y, from x0 to x1.
inline void pixel_row_line(ImDrawList* dl, float x0, float x1, float y, ImU32 colour) {
  const float row = std::floor(y);
  dl->AddRectFilled(ImVec2(x0, row), ImVec2(x1, row + 1), colour);
}
// The pixel column nearest to a toolkit line at x (one that covers x to x + 1), from y0 to y1.
inline void pixel_column_line(ImDrawList* dl, float x, float y0, float y1, ImU32 colour) {
  const float column = std::round(x);
  dl->AddRectFilled(ImVec2(column, y0), ImVec2(column + 1, y1), colour);
}

}  // namespace quivertane
