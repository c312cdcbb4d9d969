#pragma once
// The piano roll's many alike shapes (selected notes, velocity badges), painted as the toolkit
// paints them one by one but at a fraction of the cost: a dense selection shows thousands, so
// each shape is tessellated once a frame and its vertices copied to every place it appears.
#include <imgui.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace quivertane {

inline constexpr float BADGE_SIDE = 12;
inline constexpr float BADGE_RADIUS = 3;
inline constexpr float BADGE_LETTER_SIZE = 9.5f;
inline constexpr float NOTE_OUTLINE_WIDTH = 1.5f;

// The vertices and indices of shapes drawn once at the origin.
struct Stamp {
  ImVector<ImDrawVert> vtx;
  ImVector<ImDrawIdx> idx;
};

// A rectangle's shape (fill or outline) tessellated on a reference rectangle from the origin
// and moved onto others: every vertex keeps its offset from the nearer edge. That is the
// toolkit's own tessellation wherever it keeps the same corners: the same radius, no edge
// folded over (`min_side` and more on both axes).
struct RectStamp {
  Stamp shape;
  ImVec2 size;
  float min_side = 0;
  std::vector<uint8_t> sides;  // per vertex: 1 nearer the right edge, 2 nearer the bottom

  bool fits(ImVec2 a, ImVec2 b) const { return b.x - a.x >= min_side && b.y - a.y >= min_side; }
  // Appends the shape on a..b; the caller checked `fits`.
  void place(ImDrawList* dl, ImVec2 a, ImVec2 b) const;
};

// Draws stamps the way `like` (this frame's draw list) draws: its flags, texture and fringe.
class StampMaker {
 public:
  explicit StampMaker(const ImDrawList* like);
  Stamp stamp(const std::function<void(ImDrawList*)>& draw);
  // A rounded rectangle of `radius` filled with `colour`, or outlined `thickness` px wide.
  RectStamp filled_rect(float radius, ImU32 colour);
  RectStamp outlined_rect(float radius, ImU32 colour, float thickness);

 private:
  ImDrawList scratch_;
  ImDrawListFlags flags_;
  ImTextureID texture_;
};

// The colours of one track's closed badges.
struct BadgeColours {
  ImU32 face, level, outline, letter;
};

// Closed badges of one frame in one set of colours.
class BadgePainter {
 public:
  BadgePainter(const ImDrawList* like, BadgeColours colours, ImFont* font);
  // The badge on the square from `a` to `b` (12 px a side), its level bar `level` px high
  // (none at 0), as `paint_badge_shapes` draws it.
  void paint(ImDrawList* dl, ImVec2 a, ImVec2 b, float level);

 private:
  const Stamp& short_bar(float level);

  StampMaker maker_;
  BadgeColours colours_;
  ImFont* font_;
  ImVec2 letter_extent_;
  RectStamp face_, outline_, bar_;
  Stamp letter_;
  // Bars lower than the corners allow shrink their corners: one stamp per height.
  std::unordered_map<uint32_t, Stamp> short_bars_;
};

// The same badge drawn with the toolkit's own calls, one shape after the other.
void paint_badge_shapes(ImDrawList* dl, ImVec2 a, ImVec2 b, float level, BadgeColours colours, ImFont* font);

// Selected notes of one frame: filled in the track colour and outlined dark.
class SelectedNotePainter {
 public:
  SelectedNotePainter(const ImDrawList* like, ImU32 fill, ImU32 outline, float radius);
  // The note's rectangle a..b with the corner radius the roll gives it (0 for narrow notes),
  // as `paint_selected_note_shapes` draws it.
  void paint(ImDrawList* dl, ImVec2 a, ImVec2 b, float radius);

 private:
  StampMaker maker_;
  float radius_;
  ImU32 fill_colour_, outline_colour_;
  RectStamp fill_, outline_, square_outline_;
};

void paint_selected_note_shapes(ImDrawList* dl, ImVec2 a, ImVec2 b, float radius, ImU32 fill, ImU32 outline);

}  // namespace quivertane
