/*
 * Builds the fonts into the toolkit's atlas and gives them out by size. load_fonts clears the
 * atlas and the shared g_fonts table, then adds one proportional font per baked size, the two
 * monospace sizes and the digits-only big font. The lookups read that table and fall back to the
 * toolkit's current font while the table is empty or an entry is null, so they give baked fonts
 * only after load_fonts has run.
 */
#include <imgui.h>

#include <cfloat>
#include <system_error>

#include "widgets/fonts.h"

namespace quivertane {
namespace {

struct LoadedFonts {
  std::vector<ImFont*> text;  // one per baked size
  ImFont* mono = nullptr;
  ImFont* mono_readout = nullptr;
  ImFont* digits = nullptr;
};
LoadedFonts g_fonts;  // GUI thread only

bool readable(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

ImFont* add_font(ImFontAtlas& atlas, const std::filesystem::path& file, float size,
                 const ImWchar* ranges) {
  // An empty path, a file that is not a regular file, or a failed load all fall through to the
  // built-in font at the same size.
  if (!file.empty() && readable(file)) {
    ImFontConfig cfg;
    // Sub-pixel placement helps small text; large glyphs do not need it and would double
    // the atlas.
    cfg.OversampleH = size > 40 ? 1 : 2;
    cfg.OversampleV = 1;
    if (ImFont* f = atlas.AddFontFromFileTTF(file.c_str(), size, &cfg, ranges)) return f;
  }
  ImFontConfig cfg;
  cfg.SizePixels = size;
  cfg.GlyphRanges = ranges;  // keeps the big digits to ten glyphs here too
  return atlas.AddFontDefault(&cfg);
}

}  // namespace

bool load_fonts(ImGuiIO& io, const std::filesystem::path& proportional,
                const std::filesystem::path& mono) {
  // The range lists are stored as uint16_t and read as ImWchar, which holds only while ImWchar is
  // 16 bits wide.
  static_assert(sizeof(ImWchar) == sizeof(uint16_t));
  ImFontAtlas& atlas = *io.Fonts;
  // Clearing the atlas and the table together keeps a second call from piling up fonts or keeping
  // pointers into the cleared atlas.
  atlas.Clear();
  g_fonts = {};
  const auto* text_ranges = reinterpret_cast<const ImWchar*>(text_glyph_ranges().data());
  for (float size : baked_text_sizes())
    g_fonts.text.push_back(add_font(atlas, proportional, size, text_ranges));
  g_fonts.mono = add_font(atlas, mono, MONO_TEXT_SIZE, text_ranges);
  g_fonts.mono_readout = add_font(atlas, mono, MONO_READOUT_SIZE, text_ranges);
  // Only ten glyphs at this size keep the atlas small.
  g_fonts.digits = add_font(atlas, proportional, BIG_DIGITS_SIZE,
                            reinterpret_cast<const ImWchar*>(digit_glyph_ranges().data()));
  io.FontDefault = text_font(BODY_TEXT_SIZE);
  // Only the proportional file decides the result; a missing mono file still gives true.
  return readable(proportional);
}

ImFont* text_font(float size) {
  if (g_fonts.text.empty()) return ImGui::GetFont();
  return g_fonts.text[nearest_text_size(size)];
}
float fitted_text_size(const char* text, float width) {
  float size = baked_text_sizes().front();
  for (float s : baked_text_sizes()) {
    // The sizes ascend, so the last one that fits before passing the body size is the largest;
    // when none fits, the smallest, 9, stays.
    if (s > BODY_TEXT_SIZE) break;
    if (text_font(s)->CalcTextSizeA(s, FLT_MAX, 0, text).x <= width) size = s;
  }
  return size;
}
ImFont* mono_font(float size) {
  // The cut-off is 14: 12 gives the small mono font, while 14 and 16 give the readout font.
  ImFont* f = size >= (MONO_TEXT_SIZE + MONO_READOUT_SIZE) / 2 ? g_fonts.mono_readout : g_fonts.mono;
  return f ? f : ImGui::GetFont();
}
ImFont* digits_font() { return g_fonts.digits ? g_fonts.digits : ImGui::GetFont(); }

}  // namespace quivertane
