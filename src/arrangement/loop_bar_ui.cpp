/*
 * Runs the loop bar strip for one frame and tints the loop region over the lanes. loop_bar_step
 * loads the LoopState from the GUI context into a local copy, lets the strip's drag gesture, brace
 * clicks and context-menu actions edit that copy, paints it and stores it back. The drag is a
 * LoopBarDrag gesture begun with GestureUndo::None, so it takes no undo snapshot.
 * paint_loop_shading loads the stored state on its own, so it shows whatever was stored last.
 */
#include <imgui.h>

#include <algorithm>
#include <string>

#include "arrangement/loop_bar_view.h"
#include "commands/command_table.h"
#include "edit/gesture.h"
#include "pointer/pointer_widget.h"
#include "widgets/fonts.h"
#include "widgets/imgui_colors.h"
#include "widgets/menu_item.h"
#include "widgets/imgui_points.h"

namespace quivertane {
namespace {
using namespace loop_bar_colors;  // the palette's colours of this view

// The "##" prefix keeps the id out of any visible label; OpenPopup and BeginPopup must be given
// the same string for the menu to open.
constexpr const char* MENU_ID = "##loop_bar_menu";

// Start and end zones resize, the body shows a hand that closes while dragging, and any other zone
// value falls back to a crosshair.
CursorKind zone_cursor(uint8_t zone, bool dragging) {
  switch (zone) {
    case LOOP_ZONE_START:
    case LOOP_ZONE_END: return CursorKind::ResizeHorizontal;
    case LOOP_ZONE_BODY: return dragging ? CursorKind::Grabbing : CursorKind::OpenHand;
    default: return CursorKind::Crosshair;
  }
}

// Paints the strip's rounded fill and bottom border, then the loop pill, all clipped to the loop
// bar rectangle.
void paint_loop_bar(ImDrawList* dl, const TimelineRects& rects, const TimelineView& view, const LoopState& s) {
  const Rect& R = rects.view;
  const Rect& bar = rects.loop_bar;
  const float left = view.lanes_left;
  dl->PushClipRect(v2(bar.min_x, bar.min_y), v2(bar.max_x, bar.max_y), true);
  dl->AddRectFilled(v2(bar.min_x, bar.min_y), v2(bar.max_x, bar.max_y), to_u32(STRIP_FILL), 14,
                    ImDrawFlags_RoundCornersTopRight);
  dl->AddLine(v2(left, bar.max_y - 0.5f), v2(R.max_x, bar.max_y - 0.5f), to_u32(BORDER));
  const float sx = x_of_beat(view, s.start), ex = x_of_beat(view, s.end);
  // The pill is drawn only when the span [sx, ex] overlaps the visible lanes [left, R.max_x].
  if (!(ex < left || sx > R.max_x)) {
    const Rgba c = s.enabled ? LOOP_ORANGE : LOOP_OFF;
    const ImU32 solid = to_u32(c);
    // The pill is clamped to the visible range, but each end cap is drawn only when that real edge
    // is on screen, so a loop scrolled past an edge shows no cap there.
    const float x0 = std::max(sx, left), x1 = std::min(ex, R.max_x);
    const float top = R.min_y + 3, bottom = R.min_y + 13;
    dl->AddRectFilled(v2(x0, top), v2(x1, bottom), to_u32(with_alpha(c, s.enabled ? 90 : 60)), 4);
    dl->AddRect(v2(x0, top), v2(x1, bottom), solid, 4, 0, 1.2f);
    if (sx >= left) dl->AddRectFilled(v2(sx, top), v2(sx + 5, bottom), solid, 3);
    if (ex <= R.max_x) dl->AddRectFilled(v2(ex - 5, top), v2(ex, bottom), solid, 3);
    if (x1 - x0 > 90) {
      const std::string label = "Loop · " + loop_range_text(s.start, s.end);
      ImFont* font = text_font(10);
      // Subtracting half the text height from R.min_y + 8 centres the label on the middle of the
      // 16-point strip.
      const float h = font->CalcTextSizeA(10, FLT_MAX, 0, label.c_str()).y;
      dl->AddText(font, 10, v2(x0 + 12, R.min_y + 8 - h / 2), to_u32(s.enabled ? LABEL_ON : TEXT_GREY), label.c_str());
    }
  }
  dl->PopClipRect();
}

}  // namespace

// Each clicked entry overwrites `action`; "Loop selected clip" is disabled when no clip span is
// given, and each bar entry carries its count.
void loop_bar_menu(bool enabled, std::optional<std::pair<Beat, Beat>> clip_span,
                   std::optional<LoopMenuAction>& action) {
  if (menu_item(enabled ? "Loop off" : "Loop on", std::string(key_text(CommandId::ToggleLoop)), true))
    action = LoopMenuAction{LoopMenuAction::Kind::Toggle};
  if (menu_item("Loop selected clip", std::string(key_text(CommandId::LoopSelectedClip)), clip_span.has_value()))
    action = LoopMenuAction{LoopMenuAction::Kind::LoopClip};
  ImGui::Separator();
  for (int bars : {1, 2, 4, 8}) {
    const std::string label = bars == 1 ? "Loop 1 bar from here" : "Loop " + std::to_string(bars) + " bars from here";
    if (menu_item(label, "", true)) action = LoopMenuAction{LoopMenuAction::Kind::Bars, bars};
  }
}

void loop_bar_step(AppState& app, GuiContext& ctx, ImDrawList* dl, const TimelineRects& rects,
                   const TimelineView& view, bool alt) {
  // Every edit this frame goes to the copy `s` and takes effect only through store_loop_state at
  // the end.
  LoopState s = load_loop_state(ctx);
  const Beat step = loop_snap_step(view.px_per_beat, alt);
  const PointerEvents g = pointer_widget(ctx, "timeline.loop_bar", rects.loop_bar);
  const float sx = x_of_beat(view, s.start), ex = x_of_beat(view, s.end);

  // The loop is interface state: its gesture takes no snapshot, and stops where it is once
  // anything else changed the project during it.
  if (g.drag_started) {
    // The press origin is preferred, so the zone is judged where the button went down rather than
    // where the pointer was once the drag began; the current position is the fallback.
    if (const std::optional<Point> p = g.press_origin ? g.press_origin : g.pos)
      begin_gesture(app, start_loop_drag(s, loop_zone(p->x, sx, ex), beat_at_x(view, p->x), step), GestureUndo::None);
  }
  const LoopBarDrag* drag = current_gesture<LoopBarDrag>(app);
  if (g.dragged && g.pos && drag) update_loop_drag(s, *drag, beat_at_x(view, g.pos->x), step);
  // The drag's kind fixes the cursor while it lives; the zone under the pointer otherwise.
  if (drag) set_cursor(ctx, zone_cursor(drag->kind, true));
  else if (g.hovered && g.pos) set_cursor(ctx, zone_cursor(loop_zone(g.pos->x, sx, ex), false));
  // The status line is set only while the drag is still the current gesture, but end_gesture runs
  // either way.
  if (g.drag_stopped) {
    if (drag) app.status = stop_loop_drag(s);
    end_gesture<LoopBarDrag>(app);
  }
  if (g.clicked && g.pos) {
    if (auto text = click_loop_brace(s, g.pos->x, sx, ex)) app.status = *text;
  }

  // The popup only opens on a secondary click; BeginPopup keeps it alive on later frames until it
  // closes.
  if (g.secondary_clicked) ImGui::OpenPopup(MENU_ID);
  std::optional<LoopMenuAction> action;
  if (ImGui::BeginPopup(MENU_ID)) {
    loop_bar_menu(s.enabled, selected_clip_span(app), action);
    ImGui::EndPopup();
  }
  // The action is applied after EndPopup, against the playhead and the selected clip span read at
  // that moment.
  if (action) apply_loop_menu_action(s, *action, app.playhead, selected_clip_span(app));

  // Painting follows all the edits, so the strip shows this frame's state.
  paint_loop_bar(dl, rects, view, s);
  if (g.hovered) ImGui::SetTooltip("%s", LOOP_BAR_HOVER_TEXT);
  store_loop_state(ctx, s);
}

void paint_loop_shading(ImDrawList* dl, const GuiContext& ctx, const TimelineRects& rects, const TimelineView& view) {
  const LoopState s = load_loop_state(ctx);
  if (!s.enabled) return;
  const Rect& lanes = rects.lanes;
  const float sx = x_of_beat(view, s.start), ex = x_of_beat(view, s.end);
  dl->PushClipRect(v2(lanes.min_x, lanes.min_y), v2(lanes.max_x, lanes.max_y), true);
  const float x0 = std::max(sx, lanes.min_x), x1 = std::min(ex, rects.view.max_x);
  // The tint is drawn only when the clamped span has positive width; each edge line below is drawn
  // only when that edge lies in the visible range.
  if (x1 > x0) dl->AddRectFilled(v2(x0, lanes.min_y), v2(x1, lanes.max_y), to_u32(with_alpha(LOOP_ORANGE, 16)));
  const ImU32 edge = to_u32(with_alpha(LOOP_ORANGE, 170));
  for (float x : {sx, ex})
    if (x >= lanes.min_x && x <= rects.view.max_x) dl->AddLine(v2(x, lanes.min_y), v2(x, lanes.max_y), edge, 1.5f);
  dl->PopClipRect();
}

}  // namespace quivertane
