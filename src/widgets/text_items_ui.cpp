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

std::string text_cut_to_fit(const std::string& text, const std::function<bool(const std::string&)>& fits) {
  if (fits(text)) return text;
  std::string cut = text;
  while (!cut.empty()) {
    // Back to the last character's first byte, and cut there.
    size_t end = cut.size();
    do --end;
    while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80);
    cut.resize(end);
    if (fits(cut + "\u2026")) break;
  }
  return cut + "\u2026";
}

void row_text(float size, ImU32 colour, const char* text, float row_height) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImVec2 e = text_extent(size, text);
  ImGui::Dummy(ImVec2(e.x, row_height > e.y ? row_height : e.y));
  paint_text(ImGui::GetWindowDrawList(), size, ImVec2(p.x, p.y + (row_height - e.y) / 2), colour, text);
}

}  // namespace quivertane
