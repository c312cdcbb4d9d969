#pragma once
// Checks on what a frame drew, read back from the toolkit's draw lists after the frame.
#include <string>
#include <vector>

#include <imgui.h>

namespace quivertane::test {

struct GlyphQuad {
  ImVec2 min, max;  // on screen
  ImVec4 clip;      // the clip rectangle of its draw command
};

// Every glyph of the font atlas drawn whole in `list` with the codepoint `c`, in any font.
std::vector<GlyphQuad> drawn_glyphs(const ImDrawList& list, ImWchar c);

// Text cut at the left or right edge of its clip rectangle: glyphs that reach past it, and
// glyphs the toolkit trimmed to it. One line per glyph, for a failure message. Glyphs wholly
// outside are never drawn, so a cut text shows as the one glyph on the edge.
std::vector<std::string> glyphs_cut_at_clip(const ImDrawList& list);

}  // namespace quivertane::test
