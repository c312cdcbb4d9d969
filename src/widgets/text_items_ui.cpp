/*
 * Measures and draws text at any interface size by taking the nearest baked font, or a monospace
 * one, and passing the exact size to the toolkit. It also builds the row and label items and the
 * "…" cut from those measurements.
 */
#include "widgets/text_items.h"

#include <cfloat>

#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/imgui_colors.h"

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

std::string text_cut_to_fit(const std::string& text, const std::function<bool(const std::string&)>& fits) {
  if (fits(text)) return text;
  std::string cut = text;
  // When nothing fits, the loop empties cut and the result is the "…" alone.
  while (!cut.empty()) {
    // Back to the last character's first byte, and cut there.
    size_t end = cut.size();
    // Steps back over UTF-8 continuation bytes, so a cut never splits a character: in "a€" one
    // step removes all three bytes of the euro sign and leaves "a".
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
  // The item takes at least the text's height, so text taller than the row still advances the
  // layout; the offset below then turns negative and the text starts above the cursor.
  ImGui::Dummy(ImVec2(e.x, row_height > e.y ? row_height : e.y));
  paint_text(ImGui::GetWindowDrawList(), size, ImVec2(p.x, p.y + (row_height - e.y) / 2), colour, text);
}

void grey_label(float size, const char* text) {
  ImFont* font = text_font(size);
  const float h = ImGui::GetFrameHeight();
  const ImVec2 e = font->CalcTextSizeA(size, FLT_MAX, 0, text);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  // The item takes the frame height, so the label moves the layout on like a field of the same
  // row.
  ImGui::Dummy(ImVec2(e.x, h));
  ImGui::GetWindowDrawList()->AddText(font, size, ImVec2(p.x, p.y + (h - e.y) / 2), to_u32(TEXT_GREY), text);
}

}  // namespace quivertane
