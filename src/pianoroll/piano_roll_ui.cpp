#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "pianoroll/piano_roll.h"
#include "pianoroll/roll_draw.h"
#include "pianoroll/roll_editing.h"
#include "pianoroll/roll_frame.h"
#include "pianoroll/roll_header.h"
#include "pointer/pointer_widget.h"

namespace quivertane {
namespace {

using namespace roll_draw;

constexpr const char* EMPTY_ROLL_TEXT =
    "Select a MIDI clip to edit its notes - or double-click an empty lane to create one";
constexpr float WHEEL_STEP = 50;     // px of scroll per wheel notch
constexpr float WHEEL_ZOOM = 200;    // px of Ctrl+wheel scroll per factor e of zoom

void empty_roll() {
  // 8 px of space: a spacer item would add the item spacing to them.
  const ImVec2 top = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(v2(top.x, top.y + 8));
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImVec2 body_max = ImGui::GetWindowDrawList()->GetClipRectMax();
  const ImVec2 q = v2(std::max(body_max.x, p.x + 1), std::max(body_max.y, p.y + 1));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(p, q, to_u32(WHITE), CARD_RADIUS);
  dl->AddRect(p, q, to_u32(BORDER), CARD_RADIUS, 0, 1);
  const ImVec2 e = text_extent(BODY_TEXT_SIZE, EMPTY_ROLL_TEXT);
  text_at(dl, BODY_TEXT_SIZE, v2((p.x + q.x - e.x) / 2, (p.y + q.y - e.y) / 2), to_u32(TEXT_GREY), EMPTY_ROLL_TEXT);
  ImGui::Dummy(v2(q.x - p.x, q.y - p.y));
}

// The rest of the body: the panel clips its body to its margins. The roll starts on a whole
// pixel, so its rows, keys and notes have crisp edges.
Rect lay_out_roll(GuiContext& ctx) {
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  const ImVec2 origin = v2(std::ceil(cursor.x), std::ceil(cursor.y));
  const ImVec2 body_max = ImGui::GetWindowDrawList()->GetClipRectMax();
  const Rect region{origin.x, origin.y, std::max(body_max.x, origin.x + ROLL_MARGIN + KEY_COLUMN_WIDTH + 1),
                    std::max(body_max.y, origin.y + 1)};
  ctx.temp.set(PIANO_ROLL_RECT_ID, region);
  // The roll takes the rest of the body in the panel's layout; its widgets only sense.
  ImGui::Dummy(v2(region.width(), region.height()));
  return region;
}

// Scroll and zoom while the grid holds the pointer, then the top key; the view follows.
void scroll_and_zoom(RollFrame& r, const PointerEvents& grid, std::optional<Point> pointer) {
  AppState& app = r.app;
  const ImGuiIO& io = ImGui::GetIO();
  if (grid.hovered) {
    float wheel_y = io.MouseWheel * WHEEL_STEP, wheel_x = io.MouseWheelH * WHEEL_STEP;
    if (io.KeyShift && wheel_x == 0) std::swap(wheel_x, wheel_y);
    const float zoom = io.KeyCtrl ? std::exp(wheel_y / WHEEL_ZOOM) : 1.0f;
    const RollScroll s = roll_scroll_zoom({app.roll_scroll, app.roll_px_per_beat, app.roll_top_key}, zoom,
                                          pointer ? std::optional<float>(pointer->x) : std::nullopt,
                                          r.view.grid_left(), io.KeyCtrl ? 0 : wheel_x, io.KeyCtrl ? 0 : wheel_y);
    app.roll_scroll = s.scroll;
    app.roll_px_per_beat = s.px_per_beat;
    app.roll_top_key = s.top_key;
  }
  app.roll_top_key = clamp_top_key(app.roll_top_key, r.view.rows());
  r.view = {r.view.region, app.roll_scroll, app.roll_px_per_beat, app.roll_top_key};
}

// The grid's pointer events in their fixed order: drag start, drag, drag stop, cursor, click,
// secondary click.
void grid_pointer_step(RollFrame& r, const PointerEvents& grid, std::optional<Point> pointer) {
  if (grid.drag_started && grid.press_origin) roll_drag_start(r, *grid.press_origin);
  if (grid.dragged && grid.pos) roll_dragged(r, *grid.pos);
  if (grid.drag_stopped) {
    r.st.marquee_start.reset();
    end_note_drag(r.app);
  }
  if (grid.hovered || grid.dragged) {
    if (const auto cursor = grid_cursor(r.notes(), r.view, pointer, drag_mode(r.app.gesture), r.app.pen_mode))
      set_cursor(r.ctx, *cursor);
  }
  if (grid.clicked && grid.pos) roll_click(r, *grid.pos, grid.double_clicked);
  if (grid.secondary_clicked && grid.pos) roll_secondary_click(r, *grid.pos);
}

// The keyboard commands, while the pointer is over the roll in this panel and no field takes
// the keys.
void roll_keys_step(RollFrame& r, std::optional<Point> pointer) {
  const Rect& region = r.view.region;
  const ImVec2 clip_min = ImGui::GetWindowDrawList()->GetClipRectMin();
  const ImVec2 clip_max = ImGui::GetWindowDrawList()->GetClipRectMax();
  const Rect over{std::max(region.min_x + ROLL_MARGIN, clip_min.x), std::max(region.min_y, clip_min.y),
                  std::min(region.max_x, clip_max.x), std::min(region.max_y, clip_max.y)};
  const bool typing = r.ctx.input.text_input_active || ImGui::GetIO().WantTextInput;
  if (pointer && over.contains(pointer->x, pointer->y) &&
      ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) && !typing)
    run_roll_keys(r.app, r.track, r.clip, r.selection(), r.ctx.input);
}

// The hover record after the edits, then the badges and the popup; the states stored.
void finish_frame(RollFrame& r, const BadgeHit& badge, std::optional<Point> pointer) {
  AppState& app = r.app;
  std::optional<size_t> hovered = hovered_note(r.notes(), r.view, pointer, r.hover);
  if (badge.note) hovered = badge.note;
  r.hover.hover_active = hovered.has_value();
  r.hover.hover_note = hovered.value_or(0);
  // The roll's own edits of this frame (a right-click, a key) close the popup too.
  if (r.hover.popup_note && project_replaced_since(app, r.hover.popup_mark)) r.hover.popup_note.reset();
  badges_and_popup(r, badge, pointer);
  // The popup's own velocity gesture is its project from here on.
  r.hover.popup_mark = mark_project(app);
  r.ctx.temp.set(NOTE_HOVER_STATE_ID, r.hover);
  if (app.selected_notes.empty()) app.focused_note.reset();
  else app.focused_note = app.selected_notes.back();
  r.ctx.temp.set(PIANO_ROLL_STATE_ID, std::move(r.st));
}

}  // namespace

void piano_roll_panel(AppState& app, GuiContext& ctx) {
  PianoRollState st = ctx.temp.get_or(PIANO_ROLL_STATE_ID, PianoRollState{});
  const Clip* shown = app.selection.has_clip ? clip_at(app.project, app.selection.track, app.selection.clip) : nullptr;
  if (!shown || !shown->is_midi()) {
    end_roll_gestures(app, ctx);
    empty_roll();
    return;
  }
  RollFrame roll{app, ctx, app.selection.track, app.selection.clip, std::move(st),
                 ctx.temp.get_or(NOTE_HOVER_STATE_ID, NoteHoverState{}), {}};
  // A project changed since the drag began or the roll's last frame (undo, a deletion, an
  // assistant's edit, this frame's keys) ends a note drag untouched and closes the popup:
  // their indices may now name other notes.
  note_drag_current(app, roll.track, roll.clip);
  if (roll.hover.popup_note && project_replaced_since(app, roll.hover.popup_mark)) roll.hover.popup_note.reset();
  // The selection as the roll shows and edits it (the focused note last, only notes of the clip).
  app.selected_notes = working_selection(app.selected_notes, app.focused_note, roll.notes().size());
  piano_roll_header(shown->name, roll.st.scale, roll.st.root, app.keyboard_octave);

  roll.view = {lay_out_roll(ctx), app.roll_scroll, app.roll_px_per_beat, app.roll_top_key};
  const ImGuiIO& io = ImGui::GetIO();
  roll.alt = io.KeyAlt;
  roll.shift = io.KeyShift;
  roll.ctrl = io.KeyCtrl;

  // Widgets from the top down: the toolkit gives the pointer to the first one submitted. Only
  // the badge under the pointer needs one; the others are painted.
  const std::optional<Point> ptr = pointer_position();
  const BadgeHit badge = velocity_badge_widget(roll, ptr, hovered_note(roll.notes(), roll.view, ptr, roll.hover));
  const PointerEvents grid = pointer_widget(ctx, ROLL_GRID_POINTER_ID, "pianoroll.grid", roll.view.grid());
  const PointerEvents keys = pointer_widget(ctx, ROLL_KEYS_POINTER_ID, "pianoroll.keys", roll.view.key_column());

  scroll_and_zoom(roll, grid, ptr);
  grid_pointer_step(roll, grid, ptr);
  // Key column: audition while a button is held on it.
  std::optional<uint8_t> audition;
  if (keys.held && keys.pos) audition = static_cast<uint8_t>(std::clamp(roll.view.key_at_y(keys.pos->y), 0, 127));
  roll_audition_step(app, audition);
  roll_keys_step(roll, ptr);

  paint_roll(roll, ptr);
  finish_frame(roll, badge, ptr);
}

}  // namespace quivertane
