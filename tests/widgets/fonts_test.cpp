/*
 * Checks font loading: picking the nearest baked size, that the text fonts hold the symbols they
 * are asked for and the digits font only digits, and that missing font files still leave a usable
 * built-in font.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include "widgets/fonts.h"
#include "support/headless_gui.h"
#include "support/needs.h"

namespace quivertane {
namespace {

TEST(Fonts, NearestBakedSize) {
  const auto sizes = baked_text_sizes();
  // nearest_text_size returns an index into the baked sizes, rounding to the closest one (12.4
  // gives 12.5) and clamping outside the range to 9 and 18.
  EXPECT_EQ(sizes[nearest_text_size(14.5f)], 14.5f);
  EXPECT_EQ(sizes[nearest_text_size(14.0f)], 14.0f);
  EXPECT_EQ(sizes[nearest_text_size(12.4f)], 12.5f);
  EXPECT_EQ(sizes[nearest_text_size(1.0f)], 9.0f);
  EXPECT_EQ(sizes[nearest_text_size(400.0f)], 18.0f);
}

TEST(Fonts, TheTextsGlyphsAreBakedAndTheDigitsFontHoldsOnlyDigits) {
  // Skipped, not failed, when the font file is not installed.
  QUIVERTANE_NEEDS(std::filesystem::exists(proportional_font_file()), "the font package (fonts-dejavu-core)");
  test::HeadlessGui gui;
  for (float size : {BODY_TEXT_SIZE, BUTTON_TEXT_SIZE, 12.0f}) {
    ImFont* f = text_font(size);
    EXPECT_FLOAT_EQ(f->FontSize, size);
    for (ImWchar c : {ImWchar(0x2026), ImWchar(0x2605), ImWchar(0x2212), ImWchar(0x2190),
                      ImWchar(0x2193), ImWchar(0x00D7), ImWchar(0x00BD), ImWchar(0x221E),
                      ImWchar(0x25CF)}) {
      // FindGlyphNoFallback returns null for an absent glyph, so each symbol must be baked at this
      // very size.
      EXPECT_NE(f->FindGlyphNoFallback(c), nullptr) << std::hex << c;
    }
  }
  ImFont* d = digits_font();
  EXPECT_FLOAT_EQ(d->FontSize, BIG_DIGITS_SIZE);
  for (ImWchar c = '0'; c <= '9'; ++c) EXPECT_NE(d->FindGlyphNoFallback(c), nullptr);
  EXPECT_EQ(d->FindGlyphNoFallback('A'), nullptr);
  EXPECT_LE(d->Glyphs.Size, 11);  // ten digits, plus the toolkit's own fallback at most
}

TEST(Fonts, AMissingFontFileFallsBackToTheBuiltInFont) {
  test::HeadlessGui gui;
  // load_fonts reports false for both missing paths, yet the atlas must still build and text_font
  // must still find 'A'.
  EXPECT_FALSE(load_fonts(ImGui::GetIO(), "/nonexistent/font.ttf", "/nonexistent/mono.ttf"));
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_NE(text_font(14.5f), nullptr);
  EXPECT_NE(text_font(14.5f)->FindGlyphNoFallback('A'), nullptr);
  // Drawing with it works.
  gui.frame([](GuiContext&) {
    ImGui::Begin("w");
    ImGui::TextUnformatted("Quivertane");
    ImGui::End();
  });
}

}  // namespace
}  // namespace quivertane
