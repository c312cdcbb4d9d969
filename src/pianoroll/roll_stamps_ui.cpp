#include "pianoroll/roll_stamps.h"

#include <imgui_internal.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quivertane {
namespace {

// Reference rectangles for shapes placed on rectangles of any size: large enough that the
// corners never meet, so every vertex lies clearly nearer one edge.
constexpr float REFERENCE_SIDE = 32;

// The toolkit places text on whole pixels, truncating towards zero.
float text_pixel(float v) { return static_cast<float>(static_cast<int>(v)); }

ImVec2 letter_position(ImVec2 a, ImVec2 b, ImVec2 extent) {
  return ImVec2((a.x + b.x - extent.x) / 2, (a.y + b.y - extent.y) / 2);
}

// Appends the indices of `s` for vertices that start at the draw list's current index.
void copy_indices(ImDrawList* dl, const Stamp& s) {
  const ImDrawIdx base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  ImDrawIdx* __restrict w = dl->_IdxWritePtr;
  const ImDrawIdx* __restrict r = s.idx.Data;
  int i = 0;
#if defined(__SSE2__)
  // A badge has hundreds of indices: eight at a time (the compiler leaves this loop scalar).
  if constexpr (sizeof(ImDrawIdx) == 2) {
    const __m128i add = _mm_set1_epi16(static_cast<short>(base));
    for (; i + 8 <= s.idx.Size; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i), _mm_add_epi16(v, add));
    }
  }
#endif
  for (; i < s.idx.Size; ++i) w[i] = static_cast<ImDrawIdx>(base + r[i]);
  dl->_IdxWritePtr = w + s.idx.Size;
  dl->_VtxCurrentIdx += static_cast<unsigned>(s.vtx.Size);
}

// Writes `n` vertices from `r` to `w`, each moved by the offset its side picks from `offset`
// (x, y, then two zeros that leave the texture place as it is).
void move_vertices(ImDrawVert* __restrict w, const ImDrawVert* __restrict r, int n, const uint8_t* side,
                   const float (&offset)[4][4]) {
  for (int i = 0; i < n; ++i) {
    const float* o = offset[side ? side[i] : 0];
#if defined(__SSE2__)
    // Position and texture place in one go: they are the vertex's first four floats.
    static_assert(offsetof(ImDrawVert, pos) == 0 && offsetof(ImDrawVert, uv) == 8);
    _mm_storeu_ps(&w[i].pos.x, _mm_add_ps(_mm_loadu_ps(&r[i].pos.x), _mm_loadu_ps(o)));
#else
    w[i].pos = ImVec2(r[i].pos.x + o[0], r[i].pos.y + o[1]);
    w[i].uv = r[i].uv;
#endif
    w[i].col = r[i].col;
  }
}

// Appends `s` moved by `at`; the caller reserved the room.
void translate(ImDrawList* dl, const Stamp& s, ImVec2 at) {
  const float offset[4][4] = {{at.x, at.y, 0, 0}};
  move_vertices(dl->_VtxWritePtr, s.vtx.Data, s.vtx.Size, nullptr, offset);
  dl->_VtxWritePtr += s.vtx.Size;
  copy_indices(dl, s);
}

// The corners the toolkit gives a w x h rectangle asked to have `radius`: square (0) when
// the radius it can keep is under half a pixel, else arcs of a segment count that follows the
// kept radius rounded up.
int corners(float radius, float w, float h) {
  const float kept = std::min({radius, std::fabs(w) * 0.5f - 1, std::fabs(h) * 0.5f - 1});
  return kept < 0.5f ? 0 : static_cast<int>(kept + 0.999999f);
}

int vertices(const Stamp& s) { return s.vtx.Size; }
int indices(const Stamp& s) { return s.idx.Size; }

RectStamp rect_stamp(Stamp shape, ImVec2 size, float min_side) {
  RectStamp r{std::move(shape), size, min_side, {}};
  for (const ImDrawVert& v : r.shape.vtx)
    r.sides.push_back(static_cast<uint8_t>((v.pos.x < size.x / 2 ? 0 : 1) | (v.pos.y < size.y / 2 ? 0 : 2)));
  return r;
}

}  // namespace

void RectStamp::place(ImDrawList* dl, ImVec2 a, ImVec2 b) const {
  // Offsets by side, looked up rather than chosen: the sides alternate vertex by vertex.
  const float right = b.x - size.x, bottom = b.y - size.y;
  const float offset[4][4] = {{a.x, a.y, 0, 0}, {right, a.y, 0, 0}, {a.x, bottom, 0, 0}, {right, bottom, 0, 0}};
  move_vertices(dl->_VtxWritePtr, shape.vtx.Data, shape.vtx.Size, sides.data(), offset);
  dl->_VtxWritePtr += shape.vtx.Size;
  copy_indices(dl, shape);
}

StampMaker::StampMaker(const ImDrawList* like)
    : scratch_(like->_Data), flags_(like->Flags), texture_(like->_CmdHeader.TextureId) {}

Stamp StampMaker::stamp(const std::function<void(ImDrawList*)>& draw) {
  scratch_._ResetForNewFrame();
  scratch_.Flags = flags_;
  scratch_.PushClipRectFullScreen();
  scratch_.PushTextureID(texture_);
  draw(&scratch_);
  Stamp s;
  s.vtx = scratch_.VtxBuffer;
  s.idx = scratch_.IdxBuffer;
  return s;
}

// The toolkit keeps a rectangle's corner radius while both sides are at least twice it plus
// 2 px; an outline runs half a pixel inside, so it needs 1 px more.
RectStamp StampMaker::filled_rect(float radius, ImU32 colour) {
  const ImVec2 size(REFERENCE_SIDE, REFERENCE_SIDE);
  return rect_stamp(stamp([&](ImDrawList* d) { d->AddRectFilled(ImVec2(0, 0), size, colour, radius); }), size,
                    2 * radius + 2);
}

RectStamp StampMaker::outlined_rect(float radius, ImU32 colour, float thickness) {
  const ImVec2 size(REFERENCE_SIDE, REFERENCE_SIDE);
  // A square outline folds over once its inner path (1 px shorter) comes near nothing.
  const float min_side = radius > 0 ? 2 * radius + 3 : 1.5f;
  return rect_stamp(stamp([&](ImDrawList* d) { d->AddRect(ImVec2(0, 0), size, colour, radius, 0, thickness); }), size,
                    min_side);
}

void paint_badge_shapes(ImDrawList* dl, ImVec2 a, ImVec2 b, float level, BadgeColours colours, ImFont* font) {
  dl->AddRectFilled(a, b, colours.face, BADGE_RADIUS);
  if (level > 0) dl->AddRectFilled(ImVec2(a.x, b.y - level), b, colours.level, BADGE_RADIUS);
  dl->AddRect(a, b, colours.outline, BADGE_RADIUS, 0, 1);
  const ImVec2 extent = font->CalcTextSizeA(BADGE_LETTER_SIZE, FLT_MAX, 0, "V");
  dl->AddText(font, BADGE_LETTER_SIZE, letter_position(a, b, extent), colours.letter, "V");
}

BadgePainter::BadgePainter(const ImDrawList* like, BadgeColours colours, ImFont* font)
    : maker_(like), colours_(colours), font_(font) {
  letter_extent_ = font->CalcTextSizeA(BADGE_LETTER_SIZE, FLT_MAX, 0, "V");
  face_ = maker_.filled_rect(BADGE_RADIUS, colours.face);
  outline_ = maker_.outlined_rect(BADGE_RADIUS, colours.outline, 1);
  bar_ = maker_.filled_rect(BADGE_RADIUS, colours.level);
  letter_ = maker_.stamp([&](ImDrawList* d) { d->AddText(font, BADGE_LETTER_SIZE, ImVec2(0, 0), colours.letter, "V"); });
}

const Stamp& BadgePainter::short_bar(float level) {
  const uint32_t key = std::bit_cast<uint32_t>(level);
  auto it = short_bars_.find(key);
  if (it == short_bars_.end()) {
    const Stamp s = maker_.stamp([&](ImDrawList* d) {
      d->AddRectFilled(ImVec2(0, BADGE_SIDE - level), ImVec2(BADGE_SIDE, BADGE_SIDE), colours_.level, BADGE_RADIUS);
    });
    it = short_bars_.emplace(key, s).first;
  }
  return it->second;
}

void BadgePainter::paint(ImDrawList* dl, ImVec2 a, ImVec2 b, float level) {
  const ImVec2 bar_top(a.x, b.y - level);
  const bool has_bar = level > 0;
  const bool full_bar = has_bar && bar_.fits(bar_top, b);
  // A short bar's corners follow its height as the toolkit measures it; the stamp's must come
  // out alike, else this badge is drawn shape by shape.
  if (has_bar && !full_bar &&
      corners(BADGE_RADIUS, b.x - a.x, b.y - bar_top.y) !=
          corners(BADGE_RADIUS, BADGE_SIDE, BADGE_SIDE - (BADGE_SIDE - level)))
    return paint_badge_shapes(dl, a, b, level, colours_, font_);
  const Stamp* short_one = has_bar && !full_bar ? &short_bar(level) : nullptr;
  const Stamp& bar = short_one ? *short_one : bar_.shape;
  const int bar_vtx = has_bar ? vertices(bar) : 0, bar_idx = has_bar ? indices(bar) : 0;
  // One reservation: the whole badge lands in one draw command, in the toolkit's order.
  dl->PrimReserve(indices(face_.shape) + bar_idx + indices(outline_.shape) + indices(letter_),
                  vertices(face_.shape) + bar_vtx + vertices(outline_.shape) + vertices(letter_));
  face_.place(dl, a, b);
  if (full_bar) bar_.place(dl, bar_top, b);
  // A short bar was drawn standing on the bottom of a 12 px square from the origin.
  if (short_one) translate(dl, *short_one, ImVec2(a.x, b.y - BADGE_SIDE));
  outline_.place(dl, a, b);
  const ImVec2 p = letter_position(a, b, letter_extent_);
  translate(dl, letter_, ImVec2(text_pixel(p.x), text_pixel(p.y)));
}

void paint_selected_note_shapes(ImDrawList* dl, ImVec2 a, ImVec2 b, float radius, ImU32 fill, ImU32 outline) {
  dl->AddRectFilled(a, b, fill, radius);
  dl->AddRect(a, b, outline, radius, 0, NOTE_OUTLINE_WIDTH);
}

SelectedNotePainter::SelectedNotePainter(const ImDrawList* like, ImU32 fill, ImU32 outline, float radius)
    : maker_(like), radius_(radius), fill_colour_(fill), outline_colour_(outline) {
  fill_ = maker_.filled_rect(radius, fill);
  outline_ = maker_.outlined_rect(radius, outline, NOTE_OUTLINE_WIDTH);
  square_outline_ = maker_.outlined_rect(0, outline, NOTE_OUTLINE_WIDTH);
}

void SelectedNotePainter::paint(ImDrawList* dl, ImVec2 a, ImVec2 b, float radius) {
  if (radius == 0 && square_outline_.fits(a, b)) {
    // A square fill is the toolkit's plain rectangle, already cheap.
    dl->AddRectFilled(a, b, fill_colour_);
    dl->PrimReserve(indices(square_outline_.shape), vertices(square_outline_.shape));
    square_outline_.place(dl, a, b);
  } else if (radius == radius_ && fill_.fits(a, b) && outline_.fits(a, b)) {
    dl->PrimReserve(indices(fill_.shape) + indices(outline_.shape), vertices(fill_.shape) + vertices(outline_.shape));
    fill_.place(dl, a, b);
    outline_.place(dl, a, b);
  } else {
    paint_selected_note_shapes(dl, a, b, radius, fill_colour_, outline_colour_);
  }
}

}  // namespace quivertane
