/*
 * Draws the velocity badges on listed notes and runs the popup that edits velocities. Each frame
 * velocity_badge_widget runs first: it finds the topmost badge under the pointer and places an
 * invisible button over it. badges_and_popup then uses that hit to open or close the popup, paints
 * every badge, shows a tooltip, and draws the popup beside its badge. The open popup's note and
 * the project mark live in r.hover.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "edit/note_ops.h"
#include "pianoroll/roll_draw.h"
#include "pianoroll/roll_editing.h"
#include "pianoroll/roll_frame.h"
#include "pianoroll/roll_stamps.h"
#include "pianoroll/roll_tables.h"
#include "widgets/imgui_colors.h"

namespace quivertane {
namespace {

using namespace roll_draw;

constexpr int32_t POPUP_FALLBACK_VELOCITY = 102;

void velocity_field(int32_t& value) {
  ImFont* font = text_font(10.5f);
  ImGui::PushFont(font);
  ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(TEXT_GREY));
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Velocity");
  ImGui::PopStyleColor();
  ImGui::PopFont();
  ImGui::SameLine();
  ImGui::SetNextItemWidth(60);
  // AlwaysClamp keeps typed or dragged values within 1..127.
  ImGui::DragInt("##velocity", &value, 1.0f, 1, 127, "%d", ImGuiSliderFlags_AlwaysClamp);
}

// The badges of the listed notes, the popup's note open; the popup note's badge square when it
// was drawn.
std::optional<Rect> paint_badges(const RollFrame& r) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const std::vector<Note>& ns = r.notes();
  const Rgba colour = track_colour(r.app.project.tracks[r.track].color_index);
  std::optional<Rect> popup_badge;
  ImFont* letter_font = text_font(BADGE_LETTER_SIZE);
  const NoteHoverState& hover = r.hover;
  const std::optional<size_t> hovered = hover.hover_active ? std::optional<size_t>(hover.hover_note) : std::nullopt;
  const std::vector<size_t> listed = badge_notes(r.selection(), hovered, hover.popup_note);
  // Built only when a closed badge appears, so frames without one tessellate nothing.
  std::optional<BadgePainter> closed;  // made at the first closed badge
  const KeyBand band = r.view.visible_keys();
  // Badges are clipped to the grid, so none paints over the key column or above the grid.
  dl->PushClipRect(v2(r.view.grid_left(), r.view.top()), v2(r.view.region.max_x, r.view.region.max_y), true);
  for (size_t i : listed) {
    // Stale indices and notes on keys out of view are skipped.
    if (i >= ns.size() || !band.contains(ns[i].key)) continue;
    const std::optional<Rect> sq = badge_square(ns[i], r.view);
    if (!sq) continue;
    const ImVec2 a = v2(sq->min_x, sq->min_y), b = v2(sq->max_x, sq->max_y);
    if (hover.popup_note == i) {
      popup_badge = sq;
      // The open badge is drawn in the track colour with level 0, so it has no bar.
      paint_badge_shapes(dl, a, b, 0, {to_u32(colour), 0, to_u32(colour), to_u32(WHITE)}, letter_font);
    } else {
      if (!closed)
        closed.emplace(dl,
                       BadgeColours{to_u32(WHITE), to_u32_at_alpha(colour, 90), to_u32(colour),
                                    to_u32(TEXT_DARK)},
                       letter_font);
      // The bar's height scales with velocity: 0.5 gives a 6 px bar on the 12 px badge.
      closed->paint(dl, a, b, BADGE_SIDE * std::clamp(ns[i].velocity, 0.0f, 1.0f));
    }
  }
  dl->PopClipRect();
  return popup_badge;
}

// The open popup beside its note's badge: the velocity field, which sets the selection's (or
// the note's) velocity, one undo step per press; a press outside it and the badge, or Esc,
// closes it.
void velocity_popup(RollFrame& r, const Rect& badge, std::optional<Point> pointer) {
  const std::vector<Note>& ns = r.notes();
  const size_t note = *r.hover.popup_note;
  const bool is_note = note < ns.size();
  // A stale popup index shows the fallback value, and the check below keeps any edit from being
  // written.
  int32_t value = is_note ? shown_velocity(ns[note].velocity) : POPUP_FALLBACK_VELOCITY;
  const int32_t before = value;
  // The popup sits 4 px right of its badge, level with its top.
  ImGui::SetNextWindowPos(v2(badge.max_x + 4, badge.min_y));
  ImGui::Begin(VELOCITY_POPUP_WINDOW, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove);
  velocity_field(value);
  const ImVec2 wp = ImGui::GetWindowPos(), ws = ImGui::GetWindowSize();
  ImGui::End();
  // Writes only on change, so an untouched field adds no undo step.
  if (value != before && is_note) {
    set_note_velocities(r.app, r.ctx, r.track, r.clip, note, gesture_set(r.selection(), note),
                        static_cast<float>(value) / 127.0f);
  }
  const ImGuiIO& io = ImGui::GetIO();
  // A press of any of the three mouse buttons this frame.
  const bool pressed = io.MouseClicked[0] || io.MouseClicked[1] || io.MouseClicked[2];
  if (popup_closes(r.ctx.input.has_press(Key::Escape), pressed, pointer, Rect{wp.x, wp.y, wp.x + ws.x, wp.y + ws.y},
                   badge))
    r.hover.popup_note.reset();
}

}  // namespace

BadgeHit velocity_badge_widget(RollFrame& r, std::optional<Point> pointer, std::optional<size_t> hovered) {
  BadgeHit hit;
  // Badges are only hit-tested while the pointer is inside the grid.
  if (pointer && r.view.grid().contains(pointer->x, pointer->y)) {
    // Badges paint in index order: the highest index under the pointer is the one on top.
    const KeyBand band = r.view.visible_keys();
    const auto consider = [&](size_t i) {
      if (i >= r.notes().size() || !band.contains(r.notes()[i].key)) return;
      const std::optional<Rect> sq = badge_square(r.notes()[i], r.view);
      if (sq && sq->contains(pointer->x, pointer->y) && (!hit.note || i > *hit.note)) hit.note = i;
    };
    for (size_t i : r.selection()) consider(i);
    if (hovered) consider(*hovered);
    if (r.hover.popup_note) consider(*r.hover.popup_note);
  }
  if (!hit.note) return hit;
  // Safe to dereference: consider only records notes whose badge square exists.
  const Rect sq = *badge_square(r.notes()[*hit.note], r.view);
  ImGui::PushID("vel_badge");
  ImGui::PushID(static_cast<int>(*hit.note));
  ImGui::SetCursorScreenPos(v2(sq.min_x, sq.min_y));
  hit.clicked = ImGui::InvisibleButton("##badge", v2(sq.width(), sq.height()));
  // The hit is kept only when this button is the hovered item, so a window over the badge clears
  // it.
  if (ImGui::IsItemHovered() && GImGui->HoveredId == ImGui::GetItemID()) {
    set_cursor(r.ctx, CursorKind::PointingHand);
  } else {
    hit.note.reset();
  }
  ImGui::PopID();
  ImGui::PopID();
  return hit;
}

void badges_and_popup(RollFrame& r, const BadgeHit& badge, std::optional<Point> pointer) {
  NoteHoverState& hover = r.hover;
  if (badge.clicked && badge.note) {
    // Clicking the open badge again closes the popup; any other badge opens it and records the
    // project mark.
    if (hover.popup_note == badge.note) {
      hover.popup_note.reset();
    } else {
      hover.popup_note = badge.note;
      hover.popup_mark = mark_project(r.app);
    }
  }
  const std::optional<Rect> popup_badge = paint_badges(r);
  const std::vector<Note>& ns = r.notes();
  // No tooltip for the badge whose popup is already open.
  if (badge.note && badge.note != hover.popup_note && *badge.note < ns.size())
    ImGui::SetTooltip("Velocity: %d/127 - click to edit", shown_velocity(ns[*badge.note].velocity));
  // The popup appears only when its badge was drawn this frame, so a note scrolled out of view
  // keeps popup_note set but shows nothing.
  if (hover.popup_note && popup_badge) velocity_popup(r, *popup_badge, pointer);
}

}  // namespace quivertane
