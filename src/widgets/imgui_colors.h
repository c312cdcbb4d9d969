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
constexpr ImU32 to_u32_at_alpha(Rgba opaque, uint8_t alpha) { return IM_COL32(opaque.r, opaque.g, opaque.b, alpha); }

// The palette's colours that carry straight alpha, by view as in colors.h: a role of colors.h
// at the alpha the design gives it.
namespace meter_colors {
inline constexpr ImU32 BODY_FILL = to_u32_at_alpha(TEXT_DARK, 14);
inline constexpr ImU32 CHIP_ON_HOVERED = to_u32_at_alpha(ACCENT, 52);
inline constexpr ImU32 CHIP_ON = to_u32_at_alpha(ACCENT, 34);
}  // namespace meter_colors

namespace spectrum_colors {
inline constexpr ImU32 AREA_TOP = to_u32_at_alpha(ACCENT, 110);
inline constexpr ImU32 AREA_BOTTOM = to_u32_at_alpha(ACCENT, 4);
inline constexpr ImU32 HOLD_LINE = to_u32_at_alpha(TEXT_DARK, 70);
inline constexpr ImU32 HOVER_LINE = to_u32_at_alpha(TEXT_DARK, 45);
inline constexpr ImU32 READOUT_FILL = to_u32_at_alpha(WHITE, 235);
}  // namespace spectrum_colors

namespace keyboard_colors {  // the on-screen keyboard
inline constexpr ImU32 HELD_WHITE_FILL = to_u32_at_alpha(ACCENT, 70);
inline constexpr ImU32 WHITE_LETTER = to_u32_at_alpha(ACCENT, 200);
inline constexpr ImU32 VEIL = to_u32_at_alpha(WHITE, 150);
}  // namespace keyboard_colors

}  // namespace quivertane
