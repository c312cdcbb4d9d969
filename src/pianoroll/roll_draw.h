#pragma once
// The drawing helpers of the piano roll's painting and of its velocity popup. Drawing code only.
#include <imgui.h>

#include <cfloat>
#include <cstdint>
#include <optional>

#include "pianoroll/roll_geometry.h"
#include "platform/rect.h"
#include "widgets/fonts.h"
#include "widgets/imgui_colors.h"
#include "widgets/imgui_points.h"

namespace quivertane::roll_draw {

inline constexpr float CARD_RADIUS = 14;

inline void text_at(ImDrawList* dl, float size, ImVec2 pos, ImU32 colour, const char* text) {
  dl->AddText(text_font(size), size, pos, colour, text);
}
inline ImVec2 text_extent(float size, const char* text) {
  return text_font(size)->CalcTextSizeA(size, FLT_MAX, 0, text);
}
// Text centred on x and on the row from `y` of 15 px.
inline void row_text_centred(ImDrawList* dl, float size, float cx, float y, ImU32 colour, const char* text) {
  const ImVec2 e = text_extent(size, text);
  text_at(dl, size, v2(cx - e.x / 2, y + (ROLL_ROW_HEIGHT - e.y) / 2), colour, text);
}

// The pointer's position in the window, none when the toolkit has none.
inline std::optional<Point> pointer_position() {
  const ImVec2 m = ImGui::GetIO().MousePos;
  if (!ImGui::IsMousePosValid(&m)) return std::nullopt;
  return Point{m.x, m.y};
}

}  // namespace quivertane::roll_draw
