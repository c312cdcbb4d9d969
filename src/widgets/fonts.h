#pragma once
// The text sizes the interface draws and the glyphs it needs. The toolkit bakes every size
// into one atlas, so the sizes are fixed here; drawing asks for the nearest baked one.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

struct ImFont;
struct ImGuiIO;

namespace quivertane {

inline constexpr float BODY_TEXT_SIZE = 14.5f;
inline constexpr float BUTTON_TEXT_SIZE = 14.0f;
inline constexpr float SMALL_TEXT_SIZE = 9.0f;
inline constexpr float HEADING_TEXT_SIZE = 18.0f;
inline constexpr float MONO_TEXT_SIZE = 12.0f;
inline constexpr float MONO_READOUT_SIZE = 16.0f;  // the transport's position readout
inline constexpr float BIG_DIGITS_SIZE = 340.0f;  // the count-in digit at its largest

// Proportional sizes baked into the atlas, ascending.
std::span<const float> baked_text_sizes();
// Index into baked_text_sizes() of the size nearest to `size` (ties to the larger).
size_t nearest_text_size(float size);
// Glyph ranges (pairs, zero-terminated) for the texts: Latin-1, "…", "★", arrows, "−", "∞", "●".
const std::vector<uint16_t>& text_glyph_ranges();
// Glyph ranges holding only the digits, for the big count-in numbers.
const std::vector<uint16_t>& digit_glyph_ranges();
// The font files of the Debian font package; absent files fall back to the built-in font.
std::filesystem::path proportional_font_file();
std::filesystem::path mono_font_file();

// Builds every font into the atlas of `io` (before the first frame); the built-in font
// stands in for a missing file. Returns false when the built-in font was used.
bool load_fonts(ImGuiIO& io, const std::filesystem::path& proportional = proportional_font_file(),
                const std::filesystem::path& mono = mono_font_file());
// The baked proportional font nearest to `size`; draw it at `size` for exact sizing.
ImFont* text_font(float size);
// The largest baked size up to the body text's at which `text` is at most `width` wide in the
// proportional font; the smallest baked size when none is.
float fitted_text_size(const char* text, float width);
// The monospace font baked nearest to `size` (12 or 16 points).
ImFont* mono_font(float size = MONO_TEXT_SIZE);
// The digits-only font for the count-in.
ImFont* digits_font();

}  // namespace quivertane
