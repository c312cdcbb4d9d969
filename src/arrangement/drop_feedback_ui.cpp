#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "arrangement/drop_target.h"
#include "arrangement/track_header.h"
#include "arrangement/track_header_view.h"
#include "widgets/anchored_text.h"
#include "widgets/imgui_colors.h"
#include "widgets/imgui_points.h"

namespace quivertane {
namespace {

constexpr float LABEL_RING = 2;

}  // namespace

void draw_track_drop_indicator(ImDrawList* dl, const Rect& view, float lanes_left, float lanes_top, float y,
                               std::string_view label) {
  const float yb = drop_indicator_y(y, lanes_top, view.max_y);
  const ImU32 blue = to_u32(ACCENT);
  dl->PushClipRect(v2(view.min_x, view.min_y), v2(view.max_x, view.max_y), true);
  dl->AddLine(v2(view.min_x + 10, yb), v2(view.max_x - 10, yb), to_u32(with_alpha(ACCENT, 40)), 5);
  dl->AddLine(v2(view.min_x + 10, yb), v2(view.max_x - 10, yb), blue, 2.5f);
  dl->AddCircleFilled(v2(view.min_x + 10, yb), 4.5f, blue);
  dl->AddCircleFilled(v2(view.max_x - 10, yb), 4.5f, blue);
  // Near the lanes' top the box drops below the band rather than leave the lanes.
  const float bx = lanes_left + 14, by = std::max(yb - 22, lanes_top + 2);
  // A white ring sets the box off from a clip of the same blue under it.
  dl->AddRectFilled(v2(bx - LABEL_RING, by - LABEL_RING), v2(bx + 150 + LABEL_RING, by + 18 + LABEL_RING),
                    to_u32(WHITE), 9 + LABEL_RING);
  dl->AddRectFilled(v2(bx, by), v2(bx + 150, by + 18), blue, 9);
  centred_text(dl, 11, bx + 75, by + 9, WHITE, label);
  dl->PopClipRect();
}

void instrument_drop_feedback(const AppState& app, const TimelineRects& rects, const TimelineView& view) {
  if (app.dragged_instrument == AUDIO_TRACK) return;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Rect& r = rects.view;
  dl->AddRect(v2(r.min_x, r.min_y), v2(r.max_x, r.max_y), to_u32(ACCENT), 14, 0, 2);
  if (!ImGui::IsMousePosValid()) return;
  const ImVec2 p = ImGui::GetIO().MousePos;
  // Only the left and top edges end the feedback, as they cancel the drop.
  if (!(p.x >= r.min_x && p.y >= r.min_y)) return;
  const DropTarget target = instrument_drop_target_in(p.y, r.max_y, view.lanes_top, view.vscroll, app.project.tracks);
  if (target.kind == DropTarget::Kind::Insert) {
    draw_track_drop_indicator(dl, r, view.lanes_left, view.lanes_top, row_top(view, target.index), "New track here");
    return;
  }
  const float top = row_top(view, target.index);
  const Rect& lanes = rects.lanes;
  dl->PushClipRect(v2(lanes.min_x, lanes.min_y), v2(lanes.max_x, lanes.max_y), true);
  dl->AddRectFilled(v2(view.lanes_left, top), v2(r.max_x, top + ROW_HEIGHT), to_u32(with_alpha(ACCENT, 30)));
  // The blue label on a white backing: legible over a clip of any colour, the blue ones too.
  constexpr const char* REPLACE_TEXT = "Drop to replace the instrument (notes are kept)";
  const ImVec2 e = text_font(13)->CalcTextSizeA(13, FLT_MAX, 0, REPLACE_TEXT);
  const float tx = view.lanes_left + 18, ty = top + 56;
  dl->AddRectFilled(v2(tx - 6, ty - e.y / 2 - 3), v2(tx + e.x + 6, ty + e.y / 2 + 3), to_u32(with_alpha(WHITE, 235)),
                    6);
  text_left_centred(dl, 13, tx, ty, ACCENT, REPLACE_TEXT);
  dl->PopClipRect();
}

}  // namespace quivertane
