/*
 * Inspects one frame's Dear ImGui draw lists to find glyphs and runs of text, glyphs cut at clip
 * rectangles and glyphs hidden by solid shapes drawn later, and rasterises the frame's triangles
 * in software to read back colours. A glyph is recognised as a quad with the index pattern a, a+1,
 * a+2, a, a+2, a+3 whose UV rectangle exactly equals a visible glyph's U0..V1 in the font atlas.
 * frame_triangles and the glyph walk in glyphs_under_later_shapes count drawing order the same
 * way, so a glyph quad's order is the index of its first triangle in the triangle list.
 * FramePixels keeps the background and the triangles from construction, and at and picture blend
 * them over that background in drawing order, sampling the atlas texture.
 */
#include "support/draw_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include <imgui_internal.h>

#include "app/create_app.h"

namespace quivertane::test {
namespace {

using UvRect = std::tuple<float, float, float, float>;

// Corners and UVs come from vertex 0 (top left) and vertex 2 (bottom right) of the quad.
struct TexturedRect {
  ImVec2 min, max, uv_min, uv_max;
};

// Calls `f` for every axis-aligned textured rectangle of `list` (the shape a glyph is drawn
// as: four vertices, two triangles 0-1-2 and 0-2-3) with its command's clip rectangle.
void each_textured_rect(const ImDrawList& list, const std::function<void(const TexturedRect&, const ImVec4&)>& f) {
  // Solid fills sample this one atlas texel, so a quad using it is a filled shape, not a glyph.
  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
    const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
    // Fewer than six leftover indices cannot form a quad and are skipped; a triangle that is not
    // part of a quad advances by three so that later quads stay aligned.
    for (unsigned i = 0; i + 6 <= cmd.ElemCount;) {
      const unsigned a = idx[i];
      // For example, a = 8 needs indices 8, 9, 10, 8, 10, 11.
      const bool quad = idx[i + 1] == a + 1 && idx[i + 2] == a + 2 && idx[i + 3] == a && idx[i + 4] == a + 2 &&
                        idx[i + 5] == a + 3;
      if (!quad) {
        i += 3;  // triangles
        continue;
      }
      const ImDrawVert* v = vtx + a;
      // Edges 0-1 and 2-3 must be horizontal and edges 1-2 and 3-0 vertical, so the quad is an
      // upright rectangle.
      const bool aligned = v[0].pos.y == v[1].pos.y && v[1].pos.x == v[2].pos.x && v[2].pos.y == v[3].pos.y &&
                           v[3].pos.x == v[0].pos.x && v[0].uv.y == v[1].uv.y && v[1].uv.x == v[2].uv.x;
      // A quad whose UVs collapse to a single point draws one texel's colour and is treated as a
      // flat fill.
      const bool textured = !(v[0].uv.x == white.x && v[0].uv.y == white.y) &&
                            (v[0].uv.x != v[2].uv.x || v[0].uv.y != v[2].uv.y);
      if (aligned && textured) f({v[0].pos, v[2].pos, v[0].uv, v[2].uv}, cmd.ClipRect);
      i += 6;
    }
  }
}

// Glyph UV rectangles from every loaded font that `which` accepts; identical rectangles collapse
// into one set entry, and later lookups compare floats exactly.
std::set<UvRect> atlas_glyphs(std::function<bool(const ImFontGlyph&)> which) {
  std::set<UvRect> out;
  for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
    for (const ImFontGlyph& g : font->Glyphs)
      if (g.Visible && which(g)) out.insert({g.U0, g.V0, g.U1, g.V1});
  return out;
}

UvRect uv_of(const TexturedRect& r) { return {r.uv_min.x, r.uv_min.y, r.uv_max.x, r.uv_max.y}; }

}  // namespace

// Reports every quad whose UVs equal a glyph of codepoint `c` in any font, together with its draw
// command's clip rectangle.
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
  // A glyph the toolkit trimmed at a side to a text's own clip (a widget's frame, narrower than
  // the draw command's) shows as the left or right part of a glyph's place in the atlas.
  const auto part_of_glyph = [&](const UvRect& uv) {
    const float u0 = std::get<0>(uv), v0 = std::get<1>(uv), u1 = std::get<2>(uv), v1 = std::get<3>(uv);
    return std::any_of(glyphs.begin(), glyphs.end(), [&](const UvRect& g) {
      const auto [g0, h0, g1, h1] = g;
      // Same vertical range and a horizontal range inside the glyph's own, but not equal to it: a
      // slice cut off at the left or the right.
      return v0 == h0 && v1 == h1 && u0 >= g0 && u1 <= g1 && uv != g;  // cut at a side
    });
  };
  std::vector<std::string> out;
  each_textured_rect(list, [&](const TexturedRect& r, const ImVec4& clip) {
    const bool whole = glyphs.contains(uv_of(r));
    // A glyph's quad has a blank pixel around its ink, which may pass the edge. A trimmed
    // glyph ends exactly on the edge it was trimmed at, or is a part of a glyph.
    const bool cut = whole ? r.min.x < clip.x - 1 || r.max.x > clip.z + 1
                           : std::fabs(r.min.x - clip.x) < 0.01f || std::fabs(r.max.x - clip.z) < 0.01f ||
                                 part_of_glyph(uv_of(r));
    // A whole glyph counts as cut only when it passes the clip by more than one pixel, so min.x
    // 99.5 against clip 100 passes and 98.5 fails; any other quad counts as cut when it ends
    // within 0.01 of a clip side or is a slice of a glyph.
    if (!cut) return;
    std::ostringstream s;
    s << (whole ? "glyph past the clip: " : "glyph trimmed to the clip: ") << r.min.x << ".." << r.max.x
      << " at y " << r.min.y << ", clip " << clip.x << ".." << clip.z;
    out.push_back(s.str());
  });
  return out;
}

// Finds every run of consecutive glyph quads that spells `text` without spaces and returns the box
// around each run; empty text gives no boxes.
std::vector<TextBox> drawn_text(const ImDrawList& list, std::string_view text) {
  std::vector<ImWchar> wanted;
  for (const char *s = text.data(), *end = s + text.size(); s < end;) {
    unsigned int c = 0;
    const int n = ImTextCharFromUtf8(&c, s, end);
    // Decoding stops at the first byte sequence ImTextCharFromUtf8 does not accept, and the text
    // so far is what gets matched.
    if (n <= 0) break;
    s += n;
    // Spaces are dropped because they leave no quad in the draw list.
    if (c != ' ') wanted.push_back(static_cast<ImWchar>(c));
  }
  // emplace keeps the first codepoint found for a UV rectangle shared by several glyphs.
  std::map<UvRect, ImWchar> codepoints;
  for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
    for (const ImFontGlyph& g : font->Glyphs)
      if (g.Visible) codepoints.emplace(UvRect{g.U0, g.V0, g.U1, g.V1}, static_cast<ImWchar>(g.Codepoint));
  struct Quad {
    ImVec2 min, max;
    ImWchar c;  // 0: a textured rectangle that is no whole glyph
  };
  std::vector<Quad> quads;
  each_textured_rect(list, [&](const TexturedRect& r, const ImVec4&) {
    const auto it = codepoints.find(uv_of(r));
    quads.push_back({r.min, r.max, it == codepoints.end() ? ImWchar(0) : it->second});
  });
  // b follows a on the same line, nearer than half a line's height: one word, or one text.
  const auto next_on_line = [](const Quad& a, const Quad& b, float line) {
    return a.min.y < b.max.y && b.min.y < a.max.y && b.min.x >= a.min.x && b.min.x - a.max.x < line / 2;
  };
  std::vector<TextBox> out;
  if (wanted.empty()) return out;
  for (size_t i = 0; i + wanted.size() <= quads.size(); ++i) {
    bool match = true;
    TextBox box{quads[i].min, quads[i].max};
    float line = 0;
    for (size_t k = 0; k < wanted.size() && match; ++k) {
      const Quad& q = quads[i + k];
      match = q.c == wanted[k];
      box = {ImVec2(std::min(box.min.x, q.min.x), std::min(box.min.y, q.min.y)),
             ImVec2(std::max(box.max.x, q.max.x), std::max(box.max.y, q.max.y))};
      line = std::max(line, q.max.y - q.min.y);
    }
    if (!match) continue;
    const size_t last = i + wanted.size() - 1;
    // A match that has glyphs running on directly before or after it belongs to a longer text and
    // is skipped, so "Save" is not found inside "Saved".
    if (i > 0 && next_on_line(quads[i - 1], quads[i], line)) continue;
    if (last + 1 < quads.size() && next_on_line(quads[last], quads[last + 1], line)) continue;
    out.push_back(box);
  }
  return out;
}

namespace {

// Bounds are cached so that weights can reject a point quickly; order equals the triangle's index
// in frame_triangles' result.
struct Tri {
  const ImDrawVert* v[3];
  ImVec4 clip;
  float min_x, min_y, max_x, max_y;
  size_t order;  // drawing order over the whole frame
};

// Calls draw(cmd, idx, vtx) for every drawing command of the frame, in drawing order, with its
// indices and vertices.
template <class Draw>
void for_each_command(const ImDrawData& data, Draw draw) {
  // Drawing order is list by list, then command by command; callback commands carry no geometry
  // and are skipped.
  for (int l = 0; l < data.CmdListsCount; ++l) {
    const ImDrawList& list = *data.CmdLists[l];
    for (const ImDrawCmd& cmd : list.CmdBuffer)
      if (!cmd.UserCallback) draw(cmd, list.IdxBuffer.Data + cmd.IdxOffset, list.VtxBuffer.Data + cmd.VtxOffset);
  }
}

// Every triangle of the frame in drawing order, with its bounds.
std::vector<Tri> frame_triangles(const ImDrawData& data) {
  std::vector<Tri> out;
  for_each_command(data, [&](const ImDrawCmd& cmd, const ImDrawIdx* idx, const ImDrawVert* vtx) {
    for (unsigned i = 0; i + 3 <= cmd.ElemCount; i += 3) {
      Tri t{{vtx + idx[i], vtx + idx[i + 1], vtx + idx[i + 2]}, cmd.ClipRect, 0, 0, 0, 0, out.size()};
      t.min_x = std::min({t.v[0]->pos.x, t.v[1]->pos.x, t.v[2]->pos.x});
      t.max_x = std::max({t.v[0]->pos.x, t.v[1]->pos.x, t.v[2]->pos.x});
      t.min_y = std::min({t.v[0]->pos.y, t.v[1]->pos.y, t.v[2]->pos.y});
      t.max_y = std::max({t.v[0]->pos.y, t.v[1]->pos.y, t.v[2]->pos.y});
      out.push_back(t);
    }
  });
  return out;
}

// Barycentric weights of p in the triangle, or none when p lies outside it.
std::optional<std::array<float, 3>> weights(const Tri& t, float px, float py) {
  // Bounding box first, then the clip rectangle, which is half-open: a point on its right or
  // bottom edge is outside.
  if (px < t.min_x || px > t.max_x || py < t.min_y || py > t.max_y) return std::nullopt;
  if (!(px >= t.clip.x && px < t.clip.z && py >= t.clip.y && py < t.clip.w)) return std::nullopt;
  const ImVec2 a = t.v[0]->pos, b = t.v[1]->pos, c = t.v[2]->pos;
  // Twice the signed area; every weight is divided by the same value, so either winding gives
  // positive weights, and zero-area triangles are skipped.
  const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (area == 0) return std::nullopt;
  const float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
  const float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
  const float w2 = 1 - w0 - w1;
  // A weight of exactly zero still counts, so points on an edge are inside.
  if (w0 < 0 || w1 < 0 || w2 < 0) return std::nullopt;
  return std::array<float, 3>{w0, w1, w2};
}

// One 8-bit channel scaled to 0..1; 0x80 gives about 0.502.
float channel(ImU32 c, int shift) { return static_cast<float>((c >> shift) & 0xFF) / 255.0f; }

}  // namespace

std::vector<std::string> glyphs_under_later_shapes(const ImDrawData& data) {
  // Codepoint above ' ' leaves out spaces and control characters, which have no ink to hide.
  const std::set<UvRect> glyphs = atlas_glyphs([](const ImFontGlyph& g) { return g.Codepoint > ' '; });
  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  const std::vector<Tri> tris = frame_triangles(data);
  // Each glyph's middle and clip with the drawing order of its quad, walked as frame_triangles
  // walks the frame.
  struct Placed {
    ImVec2 mid;
    ImVec4 clip;
    size_t order;
  };
  std::vector<Placed> placed;
  size_t order = 0;
  for_each_command(data, [&](const ImDrawCmd& cmd, const ImDrawIdx* idx, const ImDrawVert* vtx) {
    for (unsigned i = 0; i + 3 <= cmd.ElemCount; i += 3, ++order) {
      // The loop's own increment still advances order here, keeping it in step with
      // frame_triangles, which counts every three indices.
      if (i + 6 > cmd.ElemCount) continue;
      const unsigned a = idx[i];
      const bool quad = idx[i + 1] == a + 1 && idx[i + 2] == a + 2 && idx[i + 3] == a && idx[i + 4] == a + 2 &&
                        idx[i + 5] == a + 3;
      if (!quad) continue;
      const ImDrawVert* v = vtx + a;
      const UvRect uv{v[0].uv.x, v[0].uv.y, v[2].uv.x, v[2].uv.y};
      if (!glyphs.contains(uv)) continue;
      placed.push_back({ImVec2((v[0].pos.x + v[2].pos.x) / 2, (v[0].pos.y + v[2].pos.y) / 2), cmd.ClipRect, order});
    }
  });
  std::vector<std::string> out;
  for (const Placed& g : placed) {
    // Only where the glyph shows, inside its own clip.
    if (!(g.mid.x >= g.clip.x && g.mid.x < g.clip.z && g.mid.y >= g.clip.y && g.mid.y < g.clip.w)) continue;
    // Starts two past the glyph's first triangle, skipping the quad's own two triangles.
    for (size_t k = g.order + 2; k < tris.size(); ++k) {
      const Tri& t = tris[k];
      // Only solid fills can hide a glyph; other glyphs and textured lines are ignored.
      if (!(t.v[0]->uv.x == white.x && t.v[0]->uv.y == white.y)) continue;  // text and textured lines
      const auto w = weights(t, g.mid.x, g.mid.y);
      if (!w) continue;
      float alpha = 0;
      for (int j = 0; j < 3; ++j) alpha += (*w)[j] * channel(t.v[j]->col, IM_COL32_A_SHIFT);
      // The interpolated vertex alpha must reach 0.6 for the glyph to count as covered; only the
      // first such shape is reported.
      if (alpha < 0.6f) continue;
      std::ostringstream s;
      s << "glyph at " << g.mid.x << "," << g.mid.y << " under a shape drawn after it (" << t.min_x << "," << t.min_y
        << " .. " << t.max_x << "," << t.max_y << ")";
      out.push_back(s.str());
      break;
    }
  }
  return out;
}

// The background colour comes from the main window's options and is what every pixel starts from;
// triangles point into the draw lists' vertex buffers, so those must stay alive and unchanged
// while pixels are read.
struct FramePixels::Triangles {
  std::array<uint8_t, 3> background;
  std::vector<Tri> all;
};
FramePixels::FramePixels(const ImDrawData& data)
    : tris_(std::make_unique<Triangles>(Triangles{main_window_options().background, frame_triangles(data)})) {}
FramePixels::~FramePixels() = default;

namespace {

// A pixel's colour in the making, channels 0..1.
struct Blend {
  float r = 0, g = 0, b = 0;
  explicit Blend(const std::array<uint8_t, 3>& below)
      : r(below[0] / 255.0f), g(below[1] / 255.0f), b(below[2] / 255.0f) {}
  Rgb8 bytes() const {
    // Clamped and rounded to the nearest byte: 0.5 gives lround(127.5) = 128.
    auto byte = [](float f) { return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
    return {byte(r), byte(g), byte(b)};
  }
};

// The font atlas the triangles sample.
struct Atlas {
  unsigned char* tex = nullptr;
  int tw = 0, th = 0;
  // Reads the atlas as RGBA bytes, four per texel, in rows of tw texels.
  Atlas() { ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&tex, &tw, &th); }
};

// Blends triangle `t` at barycentric weights `w` over `px`.
void shade(const Atlas& atlas, const Tri& t, const std::array<float, 3>& w, Blend& px) {
  const unsigned char* tex = atlas.tex;
  const int tw = atlas.tw, th = atlas.th;
  float c[4] = {0, 0, 0, 0}, u = 0, v = 0;
  for (int k = 0; k < 3; ++k) {
    const ImU32 col = t.v[k]->col;
    c[0] += w[k] * channel(col, IM_COL32_R_SHIFT);
    c[1] += w[k] * channel(col, IM_COL32_G_SHIFT);
    c[2] += w[k] * channel(col, IM_COL32_B_SHIFT);
    c[3] += w[k] * channel(col, IM_COL32_A_SHIFT);
    u += w[k] * t.v[k]->uv.x;
    v += w[k] * t.v[k]->uv.y;
  }
  // Nearest texel, clamped to the texture; u = 1.0 with tw = 512 gives 512, clamped to 511.
  const int tx = std::clamp(static_cast<int>(u * static_cast<float>(tw)), 0, tw - 1);
  const int ty = std::clamp(static_cast<int>(v * static_cast<float>(th)), 0, th - 1);
  const unsigned char* texel = tex + 4 * (static_cast<size_t>(ty) * static_cast<size_t>(tw) + static_cast<size_t>(tx));
  // The texel's alpha scales the vertex alpha, and each channel is blended as source times alpha
  // plus destination times (1 - alpha); solid fills sample the white texel, so their vertex colour
  // passes through unchanged.
  const float a = c[3] * static_cast<float>(texel[3]) / 255.0f;
  px.r = c[0] * static_cast<float>(texel[0]) / 255.0f * a + px.r * (1 - a);
  px.g = c[1] * static_cast<float>(texel[1]) / 255.0f * a + px.g * (1 - a);
  px.b = c[2] * static_cast<float>(texel[2]) / 255.0f * a + px.b * (1 - a);
}

}  // namespace

Rgb8 FramePixels::at(int x, int y) const {
  // Each pixel is sampled at its centre.
  const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
  const Atlas atlas;
  Blend out(tris_->background);
  // Triangles are blended in drawing order, so later ones land over earlier ones.
  for (const Tri& t : tris_->all)
    if (const auto w = weights(t, px, py)) shade(atlas, t, *w, out);
  return out.bytes();
}

std::vector<Rgb8> FramePixels::picture(int width, int height) const {
  const Atlas atlas;
  std::vector<Blend> px(static_cast<size_t>(width) * static_cast<size_t>(height), Blend(tris_->background));
  for (const Tri& t : tris_->all) {
    // Only the part of the bounding box inside both the clip and the picture is visited; the
    // inclusive ceil may add a column or row, which weights then rejects.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::max(t.min_x, t.clip.x))));
    const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::min(t.max_x, t.clip.z))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::max(t.min_y, t.clip.y))));
    const int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::min(t.max_y, t.clip.w))));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (const auto w = weights(t, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f))
          shade(atlas, t, *w, px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]);
  }
  std::vector<Rgb8> out;
  out.reserve(px.size());
  for (const Blend& b : px) out.push_back(b.bytes());
  return out;
}

std::ostream& operator<<(std::ostream& os, const Rgb8& c) { return os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

}  // namespace quivertane::test
