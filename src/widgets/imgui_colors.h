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
// An opaque colour at straight alpha `alpha`, packed as the toolkit takes it: the channels stay
// whole, where to_u32(with_alpha(c, alpha)) goes through the premultiplied form and rounds them.
inline ImU32 to_u32_at_alpha(Rgba opaque, uint8_t alpha) { return IM_COL32(opaque.r, opaque.g, opaque.b, alpha); }

// The palette's colours that carry straight alpha, by view as in colors.h.
namespace meter_colors {
inline constexpr ImU32 BODY_FILL = IM_COL32(28, 28, 30, 14);
inline constexpr ImU32 CHIP_ON_HOVERED = IM_COL32(0, 122, 255, 52);
inline constexpr ImU32 CHIP_ON = IM_COL32(0, 122, 255, 34);
inline constexpr ImU32 CHIP_OFF_HOVERED = IM_COL32(228, 228, 235, 255);
}  // namespace meter_colors

namespace spectrum_colors {
inline constexpr ImU32 AREA_TOP = IM_COL32(0, 122, 255, 110);
inline constexpr ImU32 AREA_BOTTOM = IM_COL32(0, 122, 255, 4);
inline constexpr ImU32 HOLD_LINE = IM_COL32(28, 28, 30, 70);
inline constexpr ImU32 HOVER_LINE = IM_COL32(28, 28, 30, 45);
inline constexpr ImU32 READOUT_FILL = IM_COL32(255, 255, 255, 235);
}  // namespace spectrum_colors

namespace keyboard_colors {  // the on-screen keyboard
inline constexpr ImU32 HELD_WHITE_FILL = IM_COL32(0, 122, 255, 70);
inline constexpr ImU32 WHITE_LETTER = IM_COL32(0, 122, 255, 200);
inline constexpr ImU32 BLACK_LETTER = IM_COL32(200, 200, 206, 255);
inline constexpr ImU32 VEIL = IM_COL32(255, 255, 255, 150);
}  // namespace keyboard_colors

}  // namespace quivertane
