#include "widgets/text_items.h"

#include <cfloat>

#include "widgets/fonts.h"

namespace quivertane {

namespace {
ImFont* font_for(float size, bool mono) { return mono ? mono_font(size) : text_font(size); }
}  // namespace

ImVec2 text_extent(float size, const char* text, bool mono) {
  return font_for(size, mono)->CalcTextSizeA(size, FLT_MAX, 0, text);
}

void paint_text(ImDrawList* dl, float size, ImVec2 pos, ImU32 colour, const char* text, bool mono) {
  dl->AddText(font_for(size, mono), size, pos, colour, text);
}

void paint_text_centred(ImDrawList* dl, float size, ImVec2 centre, ImU32 colour, const char* text) {
  const ImVec2 e = text_extent(size, text);
  paint_text(dl, size, ImVec2(centre.x - e.x / 2, centre.y - e.y / 2), colour, text);
}

void row_text(float size, ImU32 colour, const char* text, float row_height) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImVec2 e = text_extent(size, text);
  ImGui::Dummy(ImVec2(e.x, row_height > e.y ? row_height : e.y));
  paint_text(ImGui::GetWindowDrawList(), size, ImVec2(p.x, p.y + (row_height - e.y) / 2), colour, text);
}

}  // namespace quivertane
