/*
 * Paints each row's volume automation strip with the Dear ImGui draw list and submits one pointer
 * widget per listed strip. automation_strip_widgets runs before the lanes widget, so the strips
 * get the pointer first. paint_automation_strips reads the AutomationEditState that the handling
 * pass stored, and the open AutomationPointDrag, then paints the rows downward. Each strip gets a
 * tinted band, guides at 0, 50 and 100 percent, the curve with its filled area (or a hint when it
 * has no points), and the ghost point where a click would add one.
 */
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "automation/automation_strips.h"
#include "edit/automation_edit.h"
#include "pointer/pointer_widget.h"
#include "widgets/anchored_text.h"
#include "widgets/fonts.h"
#include "widgets/imgui_colors.h"
#include "widgets/imgui_points.h"

namespace quivertane {
namespace {
using namespace automation_colors;  // the palette's colours of this view

// A dashed horizontal line from `x0` to `x1`: 3 px dashes, 4 px gaps, a dash first.
void dashed_line(ImDrawList* dl, float x0, float x1, float y, ImU32 color) {
  // Each step is 7 px, a 3 px dash then a 4 px gap, and the last dash is cut at x1; for example x0
  // = 0, x1 = 10 draws 0..3 and 7..10.
  for (float x = x0; x < x1; x += 7) dl->AddLine(v2(x, y), v2(std::min(x + 3, x1), y), color);
}

// The value of a dragged, hovered or ghost point, in a dark box up and right of it; down and
// right where the strip's top at `top` would cut the box above.
void value_badge(ImDrawList* dl, float x, float y, float value, float top) {
  // The 16 px box normally starts 18 px above the point; when that start lies above top, it moves
  // to 2 px below the point instead.
  const float box_top = y - 18 < top ? y + 2 : y - 18;
  dl->AddRectFilled(v2(x + 9, box_top), v2(x + 47, box_top + 16), to_u32(TEXT_DARK), 8);
  char text[16];
  // Rounded to a whole percent, so 0.504 shows as 50%.
  std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(value) * 100);
  centred_text(dl, mono_font(10), 10, x + 28, box_top + 8, WHITE, text);
}

void paint_curve(ImDrawList* dl, const std::vector<AutomationPoint>& points, const AutomationStrip& s,
                 const StripFrame& f, const AutomationEditState& state,
                 std::optional<AutomationEditState::PointRef> dragged, size_t row, float clip_top) {
  const float left = f.lanes.min_x, right = f.lanes.max_x;
  auto at = [&](size_t i) { return v2(f.axis.x_of(points[i].beat), automation_y_of_value(s, points[i].value)); };
  // The level holds flat before the first point and after the last; points wholly left or
  // right of the view add nothing but their neighbour's segment.
  std::vector<ImVec2> line;
  // Begins at the left edge at the first point's level; the caller paints the curve only for a
  // non-empty point list.
  line.push_back(v2(left, at(0).y));
  size_t i = 0;
  while (i + 1 < points.size() && at(i + 1).x < left) ++i;
  const size_t first_drawn = i;
  for (; i < points.size(); ++i) {
    line.push_back(at(i));
    // Stops after the first point past the right edge, so its segment reaches the edge.
    if (line.back().x > right) break;
  }
  // Only when every point was added does the level run flat on to the right edge.
  if (i == points.size()) line.push_back(v2(right, at(points.size() - 1).y));

  // The fill reaches down to the height of value 0.
  const float zero = s.value_bottom();
  const ImU32 fill = to_u32(with_alpha(CURVE, 38));
  // Without edge smoothing the quads meet without seams.
  const ImDrawListFlags flags = dl->Flags;
  dl->Flags &= ~ImDrawListFlags_AntiAliasedFill;
  for (size_t k = 0; k + 1 < line.size(); ++k)
    dl->AddQuadFilled(line[k], line[k + 1], v2(line[k + 1].x, zero), v2(line[k].x, zero), fill);
  // Restores the caller's flags so the outline and later drawing keep their smoothing.
  dl->Flags = flags;
  dl->AddPolyline(line.data(), static_cast<int>(line.size()), to_u32(CURVE), ImDrawFlags_None, 1.8f);

  const ImU32 white = to_u32(WHITE), ink = to_u32(CURVE);
  // Handles are drawn from first_drawn; those more than 6 px beyond the left edge are skipped, and
  // the loop ends at the first one more than 6 px past the right edge.
  for (size_t k = first_drawn; k < points.size(); ++k) {
    const ImVec2 p = at(k);
    if (p.x > right + 6) break;
    if (p.x < left - 6) continue;
    const AutomationEditState::PointRef ref{row, k};
    // A dragged or hovered point is lit: a larger radius and a value badge.
    const bool lit = dragged == ref || state.hover == ref;
    const float radius = lit ? 5.5f : 4.0f;
    dl->AddCircleFilled(p, radius, white);
    dl->AddCircle(p, radius, ink, 0, 2);
    // The badge is given the visible top of the strip, so near the top it flips below the point
    // instead of being clipped.
    if (lit) value_badge(dl, p.x, p.y, points[k].value, clip_top);
  }
}

}  // namespace

std::vector<StripPointer> automation_strip_widgets(GuiContext& ctx, const StripFrame& f, const AppState& app) {
  std::vector<StripPointer> out;
  const AutomationPointDrag* drag = open_gesture<AutomationPointDrag>(app);
  // Only the drag's row is passed, so its strip keeps a widget even when scrolled away.
  const std::optional<size_t> dragged = drag ? std::optional<size_t>(drag->track) : std::nullopt;
  for (size_t r : automation_strip_rows(f, app.project.tracks.size(), dragged)) {
    // Two ID levels make each row's "strip" widget unique and separate from other widgets with
    // that label.
    ImGui::PushID("auto");
    ImGui::PushID(static_cast<int>(r));
    out.push_back({r, pointer_widget(ctx, "strip", f.strip_rect(r))});
    ImGui::PopID();
    ImGui::PopID();
  }
  return out;
}

void paint_automation_strip(ImDrawList* dl, size_t row, const Track& track, const StripFrame& f,
                            const AutomationEditState& state, std::optional<AutomationEditState::PointRef> dragged) {
  const AutomationStrip s = f.strip(row);
  const Rect area = f.strip_rect(row);
  // strip_rect gives a negative height when the strip is scrolled wholly away; nothing is painted
  // then.
  if (area.height() < 0) return;
  const float left = f.lanes.min_x, right = f.lanes.max_x;
  // Clipping keeps the band, guides and badges within the visible part of the strip.
  dl->PushClipRect(v2(area.min_x, area.min_y), v2(area.max_x, area.max_y), true);
  dl->AddRectFilled(v2(left, s.top), v2(right, s.bottom()), to_u32(with_alpha(CURVE, 8)));
  dl->AddLine(v2(left, s.top), v2(right, s.top), to_u32(BORDER));

  struct Guide {
    float value;
    uint8_t alpha;
    const char* label;
  };
  ImFont* small = text_font(9);
  // Guides at 100%, 50% and 0%; the middle one is fainter.
  for (const Guide& g : {Guide{1, 95, "100%"}, Guide{0.5f, 55, "50%"}, Guide{0, 95, "0%"}}) {
    const float y = automation_y_of_value(s, g.value);
    dashed_line(dl, left, right, y, to_u32(with_alpha(TEXT_GREY, g.alpha)));
    dl->AddRectFilled(v2(left + 4, y - 6), v2(left + 32, y + 6), to_u32(with_alpha(WHITE, 215)), 3);
    centred_text(dl, small, 9, left + 18, y, with_alpha(TEXT_GREY, 210), g.label);
  }

  const AutomationLane* lane = volume_lane(track);
  if (!lane || lane->points.empty()) {
    const char* hint = "Click to draw volume automation";
    ImFont* font = text_font(10.5f);
    // The text height centres the hint vertically in the strip.
    const float h = font->CalcTextSizeA(10.5f, FLT_MAX, 0, hint).y;
    dl->AddText(font, 10.5f, v2(left + 44, (s.top + s.bottom()) / 2 - h / 2), to_u32(with_alpha(TEXT_GREY, 150)), hint);
  } else {
    paint_curve(dl, lane->points, s, f, state, dragged, row, area.min_y);
  }

  // The ghost shows only on the row it belongs to.
  if (state.ghost && state.ghost->row == row) {
    const float x = f.axis.x_of(state.ghost->beat);
    const float y = automation_y_of_value(s, state.ghost->value);
    dl->AddLine(v2(x, s.top + 2), v2(x, s.bottom() - 2), to_u32(with_alpha(CURVE, 70)));
    dl->AddCircleFilled(v2(x, y), 4.5f, to_u32(with_alpha(CURVE, 90)));
    dl->AddCircle(v2(x, y), 4.5f, to_u32(with_alpha(CURVE, 210)), 0, 1.5f);
    value_badge(dl, x, y, state.ghost->value, area.min_y);
  }
  dl->PopClipRect();
}

void paint_automation_strips(ImDrawList* dl, const AppState& app, const StripFrame& f, const GuiContext& ctx) {
  // Falls back to an empty state (no hover, no ghost) until the handling pass has stored one.
  const AutomationEditState state = ctx.temp.get_or(AUTOMATION_EDIT_STATE_ID, AutomationEditState{});
  std::optional<AutomationEditState::PointRef> dragged;
  if (const AutomationPointDrag* d = open_gesture<AutomationPointDrag>(app))
    dragged = AutomationEditState::PointRef{d->track, d->point};
  for (size_t r = 0; r < app.project.tracks.size(); ++r) {
    const AutomationStrip s = f.strip(r);
    // Rows above the lanes are skipped; since rows move down with their index, the loop stops at
    // the first strip below the lanes.
    if (s.bottom() < f.lanes.min_y) continue;
    if (s.top > f.lanes.max_y) break;
    paint_automation_strip(dl, r, app.project.tracks[r], f, state, dragged);
  }
}

}  // namespace quivertane
