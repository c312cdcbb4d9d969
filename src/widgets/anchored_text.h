#pragma once
// Proportional text placed by an anchor, as the views paint their labels. Include only from
// drawing code.
#include <cfloat>
#include <string_view>

#include <imgui.h>

#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/imgui_colors.h"

namespace quivertane {

// Text in `font` at `size` with its left edge at x, centred vertically on y.
inline void text_left_centred(ImDrawList* dl, ImFont* font, float size, float x, float y, Rgba color,
                              std::string_view text) {
  const char* end = text.data() + text.size();
  const float h = font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), end).y;
  dl->AddText(font, size, ImVec2(x, y - h / 2), to_u32(color), text.data(), end);
}
inline void text_left_centred(ImDrawList* dl, float size, float x, float y, Rgba color, std::string_view text) {
  text_left_centred(dl, text_font(size), size, x, y, color, text);
}

// Text in `font` at `size` centred on (cx, cy).
inline void text_centred(ImDrawList* dl, ImFont* font, float size, float cx, float cy, Rgba color,
                         std::string_view text) {
  const char* end = text.data() + text.size();
  const ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), end);
  dl->AddText(font, size, ImVec2(cx - s.x / 2, cy - s.y / 2), to_u32(color), text.data(), end);
}
inline void text_centred(ImDrawList* dl, float size, float cx, float cy, Rgba color, std::string_view text) {
  text_centred(dl, text_font(size), size, cx, cy, color, text);
}

}  // namespace quivertane
