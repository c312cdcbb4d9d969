#pragma once
// Our points in the toolkit's form, as every view paints with them. Include only from drawing
// code.
#include <imgui.h>

#include "platform/rect.h"

namespace quivertane {

inline ImVec2 v2(float x, float y) { return ImVec2(x, y); }
inline ImVec2 v2(Point p) { return ImVec2(p.x, p.y); }

}  // namespace quivertane
