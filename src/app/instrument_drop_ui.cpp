/*
 * Draws a card that follows the pointer while an instrument is being dragged, and hands the drop
 * over when a pointer button is released. instrument_drag_step runs every frame. It returns at
 * once while dragged_instrument is AUDIO_TRACK. Otherwise it sets the grabbing cursor, paints the
 * card only when the pointer position is valid and the id is below INSTRUMENT_COUNT, and then asks
 * for another repaint.
 */
#include <imgui.h>

#include <string>

#include "app/instrument_drop.h"
#include "widgets/anchored_text.h"
#include "widgets/category_icons.h"
#include "widgets/fonts.h"
#include "widgets/imgui_colors.h"

namespace quivertane {
namespace {
using namespace drop_colors;  // the palette's colours of this view


ImVec2 corner_min(const Rect& r) { return ImVec2(r.min_x, r.min_y); }
ImVec2 corner_max(const Rect& r) { return ImVec2(r.max_x, r.max_y); }

void paint_drag_card(ImDrawList* dl, Point pointer, InstrumentId id) {
  const DragCardLayout l = drag_card_layout(pointer);
  // The shadow is drawn first so the white card covers all of it except its outer rim.
  dl->AddRectFilled(corner_min(l.shadow), corner_max(l.shadow), to_u32(CARD_SHADOW), 16);
  dl->AddRectFilled(corner_min(l.card), corner_max(l.card), to_u32(WHITE), 14);
  dl->AddRect(corner_min(l.card), corner_max(l.card), to_u32(ACCENT), 14, 0, 1.5f);
  paint_category_icon(dl, l.icon, id);
  text_left_centred(dl, 13.5f, l.name_left_centre.x, l.name_left_centre.y, TEXT_DARK, instrument_name(id));
  text_left_centred(dl, 11, l.category_left_centre.x, l.category_left_centre.y, TEXT_GREY,
                    category_name(instrument_category(id)));
}

}  // namespace

void instrument_drag_step(AppState& app, GuiContext& ctx) {
  if (app.dragged_instrument == AUDIO_TRACK) return;
  set_cursor(ctx, CursorKind::Grabbing);
  // When the toolkit has no valid mouse position, this stays empty and a release still drops, with
  // no point.
  std::optional<Point> pointer;
  if (ImGui::IsMousePosValid()) {
    const ImVec2 m = ImGui::GetMousePos();
    pointer = Point{m.x, m.y};
  }
  // Above every panel and window; the foreground list is clipped to the screen.
  if (pointer && app.dragged_instrument < INSTRUMENT_COUNT)
    paint_drag_card(ImGui::GetForegroundDrawList(), *pointer, app.dragged_instrument);
  bool released = false;
  // A release of any button ends the drag, not only the left one.
  for (int b = 0; b < ImGuiMouseButton_COUNT; ++b) released = released || ImGui::IsMouseReleased(b);
  if (released) drop_dragged_instrument(app, pointer);
  if (ctx.repaint) ctx.repaint->request_repaint();
}

}  // namespace quivertane
