/*
 * Paints one category's icon into a draw list. category_icon_shapes lays out the shapes for the
 * square and the instrument, and each shape becomes one draw-list call chosen by its kind, in the
 * order given, so later shapes cover earlier ones. Colours go from the palette's premultiplied
 * form to packed straight alpha.
 */
#include <imgui.h>

#include "widgets/category_icons.h"
#include "widgets/imgui_colors.h"

namespace quivertane {

void paint_category_icon(ImDrawList* dl, const Rect& square, InstrumentId id) {
  using K = IconShape::Kind;
  for (const IconShape& s : category_icon_shapes(square, id)) {
    const ImU32 col = to_u32(s.color);
    const auto at = [&](size_t i) { return ImVec2(s.points[i].x, s.points[i].y); };
    switch (s.kind) {
      // Both rectangle kinds take points 0 and 1 as opposite corners, rounded by radius; circles
      // and discs take point 0 as their centre.
      case K::FilledRect: dl->AddRectFilled(at(0), at(1), col, s.radius); break;
      case K::OutlineRect: dl->AddRect(at(0), at(1), col, s.radius, 0, s.thickness); break;
      case K::Circle: dl->AddCircle(at(0), s.radius, col, 0, s.thickness); break;
      case K::Disc: dl->AddCircleFilled(at(0), s.radius, col); break;
      case K::Polyline:
      case K::ClosedPolyline: {
        std::vector<ImVec2> pts;
        for (size_t i = 0; i < s.points.size(); ++i) pts.push_back(at(i));
        dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), col,
                        s.kind == K::ClosedPolyline ? ImDrawFlags_Closed : ImDrawFlags_None, s.thickness);
        break;
      }
    }
  }
}

}  // namespace quivertane
