#pragma once
// Our colours in the toolkit's forms. Include only from drawing code.
#include <imgui.h>

#include "widgets/colors.h"

namespace quivertane {

// Premultiplied colour to the toolkit's straight-alpha vector.
inline ImVec4 to_vec4(Rgba p) {
  const Rgba s = straight(p);
  return ImVec4(s.r / 255.0f, s.g / 255.0f, s.b / 255.0f, s.a / 255.0f);
}
// Premultiplied colour to the toolkit's packed straight-alpha colour.
inline ImU32 to_u32(Rgba p) {
  const Rgba s = straight(p);
  return IM_COL32(s.r, s.g, s.b, s.a);
}

}  // namespace quivertane
