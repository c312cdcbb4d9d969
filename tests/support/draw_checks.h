#pragma once
// Checks on what a frame drew, read back from the toolkit's draw lists after the frame.
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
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

// Glyphs that a shape drawn after them covers: the middle of the glyph lies under a solid
// (mostly opaque, untextured) triangle of a later draw command, in `list` or in a list drawn
// after it. Text under another widget shows as such a glyph. One line per glyph.
std::vector<std::string> glyphs_under_later_shapes(const ImDrawData& data);

// Where `text` (UTF-8) is drawn whole in `list`: its visible glyphs one after the other, the
// spaces left out as the toolkit leaves them, and no glyph of the same line right before or
// after them, so that "Clip" is not found in "Clip length". The box spans the glyphs' quads; a
// text wrapped onto several lines is found too.
struct TextBox {
  ImVec2 min, max;
};
std::vector<TextBox> drawn_text(const ImDrawList& list, std::string_view text);

struct Rgb8 {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb8&) const = default;
};
// The pixels of a frame as the window draws `data`: a pixel's colour is every triangle whose
// clip rectangle and area hold the pixel's centre, in drawing order, its vertex colours
// interpolated, times the font atlas's texel, blended over what is below (at first the main
// window's background, which the runner clears each frame to).
class FramePixels {
 public:
  explicit FramePixels(const ImDrawData& data);
  ~FramePixels();
  FramePixels(const FramePixels&) = delete;
  FramePixels& operator=(const FramePixels&) = delete;
  Rgb8 at(int x, int y) const;
  // Every pixel of a window of that size, row by row from the top left.
  std::vector<Rgb8> picture(int width, int height) const;

 private:
  struct Triangles;
  std::unique_ptr<Triangles> tris_;
};
std::ostream& operator<<(std::ostream& os, const Rgb8& c);

}  // namespace quivertane::test
