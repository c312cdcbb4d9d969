#pragma once
// Proportional text placed by an anchor, as the views paint their labels. Include only from
// drawing code.
#include <algorithm>
#include <cfloat>
#include <string_view>

#include <imgui.h>

#include "text/utf8.h"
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

// The start of `text` that a line `width` wide shows in `font` at `size`, with some more for a
// glyph that overhangs its advance: a name of any length is measured and drawn for what can
// show of it. A character without width (a carriage return) counts a twentieth of the size,
// so that a run of them ends the walk as well.
inline std::string_view text_shown_in(ImFont* font, float size, std::string_view text, float width) {
  const float scale = size / font->FontSize;
  return utf8_prefix_past(text, width + size, [&](char32_t c) {
    const ImWchar w = c <= IM_UNICODE_CODEPOINT_MAX ? static_cast<ImWchar>(c) : IM_UNICODE_CODEPOINT_INVALID;
    return std::max(font->GetCharAdvance(w) * scale, size / 20);
  });
}

// As text_left_centred, cut at x = `right`: the glyphs are clipped there, and only the
// characters that reach it are measured and drawn.
inline void text_left_centred_cut(ImDrawList* dl, float size, float x, float y, float right, Rgba color,
                                  std::string_view text) {
  ImFont* font = text_font(size);
  dl->PushClipRect(ImVec2(-FLT_MAX, -FLT_MAX), ImVec2(right, FLT_MAX), true);
  text_left_centred(dl, font, size, x, y, color, text_shown_in(font, size, text, right - x));
  dl->PopClipRect();
}

// Text in `font` at `size` centred on `centre`: its line box, not its ink, so that texts of
// one size sit on one line whatever their glyphs.
inline void centred_text(ImDrawList* dl, ImFont* font, float size, ImVec2 centre, ImU32 colour,
                         std::string_view text) {
  const char* end = text.data() + text.size();
  const ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), end);
  dl->AddText(font, size, ImVec2(centre.x - s.x / 2, centre.y - s.y / 2), colour, text.data(), end);
}
inline void centred_text(ImDrawList* dl, float size, ImVec2 centre, ImU32 colour, std::string_view text) {
  centred_text(dl, text_font(size), size, centre, colour, text);
}
// The same on (cx, cy) in a colour of the palette.
inline void centred_text(ImDrawList* dl, ImFont* font, float size, float cx, float cy, Rgba color,
                         std::string_view text) {
  centred_text(dl, font, size, ImVec2(cx, cy), to_u32(color), text);
}
inline void centred_text(ImDrawList* dl, float size, float cx, float cy, Rgba color, std::string_view text) {
  centred_text(dl, text_font(size), size, ImVec2(cx, cy), to_u32(color), text);
}

}  // namespace quivertane
