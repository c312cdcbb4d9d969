#include "support/draw_checks.h"

#include <cmath>
#include <functional>
#include <set>
#include <sstream>
#include <tuple>

namespace quivertane::test {
namespace {

using UvRect = std::tuple<float, float, float, float>;

struct TexturedRect {
  ImVec2 min, max, uv_min, uv_max;
};

// Calls `f` for every axis-aligned textured rectangle of `list` (the shape a glyph is drawn
// as: four vertices, two triangles 0-1-2 and 0-2-3) with its command's clip rectangle.
void each_textured_rect(const ImDrawList& list, const std::function<void(const TexturedRect&, const ImVec4&)>& f) {
  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
    const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
    for (unsigned i = 0; i + 6 <= cmd.ElemCount;) {
      const unsigned a = idx[i];
      const bool quad = idx[i + 1] == a + 1 && idx[i + 2] == a + 2 && idx[i + 3] == a && idx[i + 4] == a + 2 &&
                        idx[i + 5] == a + 3;
      if (!quad) {
        i += 3;  // triangles
        continue;
      }
      const ImDrawVert* v = vtx + a;
      const bool aligned = v[0].pos.y == v[1].pos.y && v[1].pos.x == v[2].pos.x && v[2].pos.y == v[3].pos.y &&
                           v[3].pos.x == v[0].pos.x && v[0].uv.y == v[1].uv.y && v[1].uv.x == v[2].uv.x;
      const bool textured = !(v[0].uv.x == white.x && v[0].uv.y == white.y) &&
                            (v[0].uv.x != v[2].uv.x || v[0].uv.y != v[2].uv.y);
      if (aligned && textured) f({v[0].pos, v[2].pos, v[0].uv, v[2].uv}, cmd.ClipRect);
      i += 6;
    }
  }
}

std::set<UvRect> atlas_glyphs(std::function<bool(const ImFontGlyph&)> which) {
  std::set<UvRect> out;
  for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
    for (const ImFontGlyph& g : font->Glyphs)
      if (g.Visible && which(g)) out.insert({g.U0, g.V0, g.U1, g.V1});
  return out;
}

UvRect uv_of(const TexturedRect& r) { return {r.uv_min.x, r.uv_min.y, r.uv_max.x, r.uv_max.y}; }

}  // namespace

std::vector<GlyphQuad> drawn_glyphs(const ImDrawList& list, ImWchar c) {
  const std::set<UvRect> glyphs = atlas_glyphs([c](const ImFontGlyph& g) { return g.Codepoint == c; });
  std::vector<GlyphQuad> out;
  each_textured_rect(list, [&](const TexturedRect& r, const ImVec4& clip) {
    if (glyphs.contains(uv_of(r))) out.push_back({r.min, r.max, clip});
  });
  return out;
}

std::vector<std::string> glyphs_cut_at_clip(const ImDrawList& list) {
  const std::set<UvRect> glyphs = atlas_glyphs([](const ImFontGlyph&) { return true; });
  std::vector<std::string> out;
  each_textured_rect(list, [&](const TexturedRect& r, const ImVec4& clip) {
    const bool whole = glyphs.contains(uv_of(r));
    // A glyph's quad has a blank pixel around its ink, which may pass the edge. A trimmed
    // glyph ends exactly on the edge it was trimmed at.
    const bool cut = whole ? r.min.x < clip.x - 1 || r.max.x > clip.z + 1
                           : std::fabs(r.min.x - clip.x) < 0.01f || std::fabs(r.max.x - clip.z) < 0.01f;
    if (!cut) return;
    std::ostringstream s;
    s << (whole ? "glyph past the clip: " : "glyph trimmed to the clip: ") << r.min.x << ".." << r.max.x
      << " at y " << r.min.y << ", clip " << clip.x << ".." << clip.z;
    out.push_back(s.str());
  });
  return out;
}

}  // namespace quivertane::test
