/*
 * Draws the bottom panel's header row with ImGui: two tab chips that set app.bottom_tab, a drawn
 * pen toggle, and with the pen on the Grid and Size drop-downs, a Clip popup and a right-aligned
 * clip length field. bottom_header_inputs gathers the clip and clipboard flags, and
 * bottom_panel_header uses them. The row forces 5 px horizontal item spacing until the field is
 * drawn.
 */
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "edit/command.h"
#include "app/bottom_panel.h"
#include "chrome/browser_ui.h"
#include "commands/command_table.h"
#include "widgets/fitted_combo.h"
#include "widgets/fonts.h"
#include "widgets/hide_button_room.h"
#include "widgets/imgui_colors.h"
#include "widgets/imgui_points.h"
#include "widgets/text_items.h"
#include "chrome/menus.h"
#include "chrome/menus_ui.h"
#include "edit/clip_ops.h"
#include "edit/note_ops.h"
#include "pianoroll/roll_tables.h"

namespace quivertane {
namespace {

constexpr float CHIP_TEXT_SIZE = 12.5f;
constexpr float LABEL_SIZE = 11.5f;
constexpr float PEN_W = 40, PEN_H = 24;
// The clip length field: its widest, the narrowest it gives way to, and the room its value
// keeps from the frame's ends.
constexpr float FIELD_W = 96, MIN_FIELD_W = 48, FIELD_TEXT_PAD = 4;
// The snprintf that measures the text and the DragScalar that shows it use this one format, so the
// fitted size matches what is drawn.
constexpr const char* CLIP_LENGTH_FORMAT = "%.2f beats";

ImVec2 operator+(ImVec2 a, ImVec2 b) { return v2(a.x + b.x, a.y + b.y); }
ImVec2 operator-(ImVec2 a, ImVec2 b) { return v2(a.x - b.x, a.y - b.y); }
ImVec2 operator*(float k, ImVec2 a) { return v2(k * a.x, k * a.y); }

// Draws the pen toggle as an invisible button with its own drawing and returns true on the frame
// it is clicked; the caller flips the mode.
bool pen_button(bool on) {
  const float h = ImGui::GetFrameHeight();
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  // Centres the 24 px button in the row: with a 20 px frame height, it starts 2 px above the
  // cursor.
  const ImVec2 p = v2(p0.x, p0.y + (h - PEN_H) / 2);
  ImGui::SetCursorScreenPos(p);
  const bool clicked = ImGui::InvisibleButton("##pen", v2(PEN_W, PEN_H));
  const bool hovered = ImGui::IsItemHovered();
  if (hovered) ImGui::SetTooltip("%s", PEN_TOOLTIP.c_str());
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Rgba fill = on ? ACCENT : hovered ? bottom_panel_colors::PEN_HOVERED : HEADER_FILL;
  dl->AddRectFilled(p, v2(p.x + PEN_W, p.y + PEN_H), to_u32(fill), 12);
  const ImVec2 c = v2(p.x + PEN_W / 2, p.y + PEN_H / 2);
  // d is a unit vector pointing up-right on screen and w is 2.6 px across it, so the outline is a
  // pen 13 px long and 5.2 px wide with its tip down-left.
  const float s = 1 / std::sqrt(2.0f);
  const ImVec2 d = v2(s, -s), w = 2.6f * v2(s, s);
  const ImU32 ink = to_u32(on ? WHITE : TEXT_DARK);
  const ImVec2 outline[5] = {c - 6.5f * d, c - 2.5f * d + w, c + 6.5f * d + w, c + 6.5f * d - w, c - 2.5f * d - w};
  dl->AddPolyline(outline, 5, ink, ImDrawFlags_Closed, 1.6f);
  // This cross line, 4 px behind the tip, marks off the nib.
  dl->AddLine(c - 2.5f * d + w, c - 2.5f * d - w, ink, 1.2f);
  return clicked;
}

// A 62 px drop-down over a grid or size value; true when an entry was picked.
bool value_combo(const char* id, Beat& value) {
  // Picking the entry that is already shown leaves the value equal, so the function returns false.
  const Beat before = value;
  if (fitted_combo(id, 62, grid_size_label(value))) {
    grid_size_entries(value);
    ImGui::EndCombo();
  }
  return value != before;
}

}  // namespace

BottomHeaderInputs bottom_header_inputs(const AppState& app) {
  const ClipMenuFlags f = clip_menu_flags(app);
  BottomHeaderInputs in;
  in.clip_selected = f.clip_selected;
  in.midi_clip_selected = f.midi_clip;
  in.clipboard_filled = f.clipboard_full;
  in.audio_clip_selected = f.audio_clip;
  // The length is filled only for a MIDI clip; without it, clip_length_field draws nothing.
  if (const Clip* c = selected_clip(app); c && c->is_midi()) in.midi_clip_length = c->length;
  return in;
}

void grid_size_entries(Beat& value) {
  for (const GridValue& v : GRID_SIZE_VALUES)
    if (ImGui::Selectable(v.label, value == v.beats)) value = v.beats;
}

void clip_length_field(AppState& app, GuiContext& ctx, std::optional<Beat> midi_clip_length, float left_limit) {
  if (!app.pen_mode || !app.selection.has_clip || !midi_clip_length) return;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float row_h = ImGui::GetFrameHeight();
  const float top = ImGui::GetCursorScreenPos().y;
  const float right = ImGui::GetCursorScreenPos().x;
  // The field's width is clamped to 48..96 px: with right 800, left_limit 700, spacing 5 and a 60
  // px label the room is 35, so the field still takes 48 and its label reaches past left_limit;
  // the default left_limit gives 96.
  const float label_w = text_font(LABEL_SIZE)->CalcTextSizeA(LABEL_SIZE, FLT_MAX, 0, "Clip length").x;
  // In a narrow window the field takes the room its label leaves beside the row's other items
  // and shows its value at the largest size that fits, as the drop-downs do: both stay whole.
  const float field_w = std::clamp(right - left_limit - spacing - label_w, MIN_FIELD_W, FIELD_W);
  double length = *midi_clip_length;
  char shown[64];
  std::snprintf(shown, sizeof shown, CLIP_LENGTH_FORMAT, length);
  // The text size is the largest at which the value fits the field less 4 px padding on each side.
  const float size = fitted_text_size(shown, field_w - 2 * FIELD_TEXT_PAD);
  // The drag moves 0.25 beats per pixel of mouse travel, and AlwaysClamp keeps typed values inside
  // 0.25..1024 too.
  const double lo = 0.25, hi = 1024;
  ImGui::SetCursorScreenPos(v2(right - field_w, top));
  ImGui::SetNextItemWidth(field_w);
  ImGui::PushFont(text_font(size));
  // The frame keeps the row's height whatever the text's size.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, v2(ImGui::GetStyle().FramePadding.x, (row_h - size) / 2));
  const bool changed = ImGui::DragScalar("##clip_length", ImGuiDataType_Double, &length, 0.25f, &lo, &hi,
                                         CLIP_LENGTH_FORMAT, ImGuiSliderFlags_AlwaysClamp);
  ImGui::PopStyleVar();
  ImGui::PopFont();
  ImGui::SetCursorScreenPos(v2(right - field_w - spacing - label_w, top));
  grey_label(LABEL_SIZE, "Clip length");
  // Only a real change reaches set_selected_clip_length; on later frames the field shows whatever
  // length the clip then holds.
  if (changed && length != *midi_clip_length) {
    set_selected_clip_length(app, ctx, std::clamp(length, lo, hi));
  }
}

void bottom_panel_header(AppState& app, GuiContext& ctx, const BottomHeaderInputs& in) {
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float right = ImGui::GetWindowDrawList()->GetClipRectMax().x;
  // Every literal gap below counts on this 5 px; the style is popped only after the clip length
  // field.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v2(5, ImGui::GetStyle().ItemSpacing.y));
  // A 14 px gap, then the chips.
  ImGui::Dummy(v2(14 - 5, ImGui::GetFrameHeight()));
  ImGui::SameLine();
  const float chip_y = start.y + (ImGui::GetFrameHeight() - 24) / 2;
  ImGui::SetCursorScreenPos(v2(ImGui::GetCursorScreenPos().x, chip_y));
  if (chip("Piano roll", app.bottom_tab == 0, in.tab_fill, CHIP_TEXT_SIZE)) app.bottom_tab = 0;
  ImGui::SameLine();
  ImGui::SetCursorScreenPos(v2(ImGui::GetCursorScreenPos().x, chip_y));
  if (chip("Mixer & Effects", app.bottom_tab == 1, in.tab_fill, CHIP_TEXT_SIZE)) app.bottom_tab = 1;
  ImGui::SameLine(0, 5 + 6 + 5);  // spacing, a 6 px gap, spacing
  ImGui::SetCursorScreenPos(v2(ImGui::GetCursorScreenPos().x, start.y));
  if (pen_button(app.pen_mode)) toggle_pen(app);
  ImGui::SameLine(0, app.pen_mode ? 5 + 6 + 5 : 5);
  ImGui::SetCursorScreenPos(v2(ImGui::GetCursorScreenPos().x, start.y));
  if (app.pen_mode) {
    grey_label(LABEL_SIZE, "Grid");
    ImGui::SameLine();
    value_combo("##grid", app.grid);
    ImGui::SameLine();
    grey_label(LABEL_SIZE, "Size");
    ImGui::SameLine();
    const Beat before = app.pen_length;
    value_combo("##size", app.pen_length);
    // A changed Size also resizes the focused note.
    if (std::abs(app.pen_length - before) > 1e-9) resize_focused_note(app);
    ImGui::SameLine();
    if (ImGui::Button("Clip")) ImGui::OpenPopup("##clip_menu");
    if (ImGui::BeginPopup("##clip_menu")) {
      // This frame was drawn before the choice: one more shows its outcome.
      if (clip_context_menu(app, in.clip_selected, in.midi_clip_selected, in.clipboard_filled, in.audio_clip_selected) &&
          ctx.repaint)
        ctx.repaint->request_repaint();
      ImGui::EndPopup();
    }
  } else {
    grey_label(LABEL_SIZE, "Click the pen to edit");
  }
  const float left_end = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
  // The panel's hide button floats over the row's right end: the field ends clear of it.
  ImGui::SetCursorScreenPos(v2(right - HIDE_BUTTON_ROOM, start.y));
  clip_length_field(app, ctx, in.midi_clip_length, left_end);
  ImGui::PopStyleVar();
  // Moves below the row by one frame height and the vertical spacing; the empty Dummy submits an
  // item there, so the panel body starts under the header.
  ImGui::SetCursorScreenPos(v2(start.x, start.y + ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y));
  ImGui::Dummy(v2(0, 0));
}

}  // namespace quivertane
