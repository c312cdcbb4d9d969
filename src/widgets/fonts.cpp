/*
 * Keeps the fixed list of baked proportional sizes and finds the nearest one, and gives the
 * zero-terminated glyph-range lists and font file paths that the atlas is built from.
 */
#include "widgets/fonts.h"

#include <array>
#include <cmath>

namespace quivertane {
namespace {
// Ascending, as nearest_text_size and fitted_text_size rely on.
constexpr std::array<float, 10> SIZES = {9, 11, 12, 12.5f, 13, 14, 14.5f, 15, 16, 18};
}

std::span<const float> baked_text_sizes() { return SIZES; }

size_t nearest_text_size(float size) {
  size_t best = 0;
  for (size_t i = 1; i < SIZES.size(); ++i) {
    // With <= a tie goes to the later, larger size: 11.5 is 0.5 from both 11 and 12 and gives
    // index 2, for 12.
    if (std::fabs(SIZES[i] - size) <= std::fabs(SIZES[best] - size)) best = i;
  }
  return best;
}

const std::vector<uint16_t>& text_glyph_ranges() {
  // Static, so the data the atlas is given stays alive after the call returns.
  static const std::vector<uint16_t> ranges = {
      0x0020, 0x00FF,  // Latin-1: also "×" and "½"
      0x2013, 0x2014,  // dashes
      0x2022, 0x2022,  // bullet
      0x2026, 0x2026,  // "…"
      0x2190, 0x2195,  // arrows
      0x2212, 0x2212,  // "−"
      0x221E, 0x221E,  // "∞" (a meter's silent peak)
      0x25CF, 0x25CF,  // "●" (the record sign)
      0x2605, 0x2606,  // "★", "☆"
      0,
  };
  return ranges;
}

const std::vector<uint16_t>& digit_glyph_ranges() {
  static const std::vector<uint16_t> ranges = {0x0030, 0x0039, 0};
  return ranges;
}

std::filesystem::path proportional_font_file() {
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}
std::filesystem::path mono_font_file() {
  return "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
}

}  // namespace quivertane
