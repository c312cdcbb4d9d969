/*
 * Draws the level meters, the on/off chips and the master header row with ImGui. Each widget first
 * reserves its area with an invisible button, then paints into the window's draw list. peak_meter
 * keeps one peak record per meter id in ctx.temp. It steps that record with the frame time, resets
 * it on a click and asks for more frames while the record wants them. master_meter_header shows
 * the louder held peak of the two master meters, and clicking that readout clears every meter's
 * record.
 */
#include <imgui.h>

#include <algorithm>

#include "widgets/imgui_colors.h"
#include "widgets/text_items.h"
#include "widgets/anchored_text.h"
#include "widgets/imgui_points.h"
#include "meters/peak_meter.h"
#include "platform/gui_context.h"

namespace quivertane {

namespace {
constexpr float METER_WIDTH = 8;
constexpr float LAMP_HEIGHT = 6;  // the body starts this far below the top
constexpr float ROW_HEIGHT = 22;
constexpr float CHIP_WIDTH = 46;
constexpr float READOUT_WIDTH = 66;
constexpr float CHIP_TEXT_SIZE = 11.5f;
using namespace meter_colors;  // the palette's colours of this view

void paint_meter(const MeterPeak& p, ImVec2 a, ImVec2 b) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The body runs from LAMP_HEIGHT below the top down to b.y, and the strip above it holds the
  // clip lamp drawn last.
  const float body_top = a.y + LAMP_HEIGHT, body_h = b.y - a.y - LAMP_HEIGHT;
  dl->AddRectFilled(v2(a.x, body_top), b, BODY_FILL, 3);
  for (const MeterBar& bar : meter_bars(meter_db(p.level)))
    dl->AddRectFilled(v2(a.x, b.y - bar.to * body_h), v2(b.x, b.y - bar.from * body_h), to_u32(bar.colour));
  // A held peak at or below -60 dB draws no hold line.
  if (p.held_db > -60.0f) {
    // The clamp keeps the line below the lamp strip, even when the fraction goes past 1, and never
    // lets it fall under the bottom edge.
    const float y = std::clamp(b.y - body_h * meter_fraction(p.held_db), a.y + 7, b.y);
    // The hold line turns red once the held peak reaches 0 dB.
    dl->AddLine(v2(a.x, y), v2(b.x, y), p.held_db >= 0.0f ? to_u32(RED) : to_u32(TEXT_DARK), 2);
  }
  dl->AddRectFilled(a, v2(b.x, a.y + 4), p.clipped ? to_u32(RED) : BODY_FILL, 2);
}
}  // namespace

bool peak_meter(GuiContext& ctx, float height, int64_t meter_id, float value, bool decay) {
  const ImVec2 a = ImGui::GetCursorScreenPos();
  // The two ID levels make the shared "##m" label unique for each meter_id.
  ImGui::PushID("meter");
  ImGui::PushID(static_cast<int>(meter_id));
  const bool clicked = ImGui::InvisibleButton("##m", v2(METER_WIDTH, height));
  ImGui::PopID();
  ImGui::PopID();
  // This reads the button's state, so it must come before any other item is submitted.
  const bool hovered = ImGui::IsItemHovered();
  // operator[] creates a default record the first time an id is seen.
  MeterPeak& p = meter_peak_map(ctx.temp)[meter_id];
  meter_step(p, value, decay, ImGui::GetTime(), ImGui::GetIO().DeltaTime);
  // The reset runs after the step, so a click wins over this frame's value.
  if (clicked) reset_meter(p);
  // Frames keep coming while the record still changes, and only when a repaint handle exists.
  if (meter_wants_frame(p) && ctx.repaint) ctx.repaint->request_repaint();
  paint_meter(p, a, v2(a.x + METER_WIDTH, a.y + height));
  if (hovered) ImGui::SetTooltip("%s", meter_hover_text(p.held_db).c_str());
  return clicked;
}

bool toggle_chip(GuiContext& ctx, const char* label, bool on, const char* hover_text) {
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const bool clicked = ImGui::InvisibleButton(label, v2(CHIP_WIDTH, ROW_HEIGHT));
  const bool hovered = ImGui::IsItemHovered();
  // There are four fills: on or off, each with a hovered variant.
  const ImU32 fill = on ? (hovered ? CHIP_ON_HOVERED : CHIP_ON) : (hovered ? to_u32(CHIP_OFF_HOVERED) : to_u32(HEADER_FILL));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(a, v2(a.x + CHIP_WIDTH, a.y + ROW_HEIGHT), fill, 11);
  centred_text(dl, CHIP_TEXT_SIZE, v2(a.x + CHIP_WIDTH / 2, a.y + ROW_HEIGHT / 2),
                     to_u32(on ? ACCENT : TEXT_GREY), label);
  if (hovered) {
    set_cursor(ctx, CursorKind::PointingHand);
    ImGui::SetTooltip("%s", hover_text);
  }
  return clicked;
}

void analyzer_toggles(GuiContext& ctx, bool& tilt, bool& hold, float right) {
  const float y = ImGui::GetCursorScreenPos().y;
  ImGui::SetCursorScreenPos(v2(right - CHIP_WIDTH, y));
  // The chips are placed from right to left: with right = 500, Tilt starts at 454 and Hold at 404,
  // leaving a 4 px gap.
  if (toggle_chip(ctx, "Tilt", tilt, "+4.5 dB per octave: the spectrum looks like what you hear")) tilt = !tilt;
  ImGui::SameLine();
  ImGui::SetCursorScreenPos(v2(right - 2 * CHIP_WIDTH - 4, y));
  if (toggle_chip(ctx, "Hold", hold, "Peak hold curve")) hold = !hold;
}

void master_meter_header(GuiContext& ctx, bool& tilt, bool& hold, float right) {
  // This widens only the horizontal spacing and is popped at the end of the row.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v2(8, ImGui::GetStyle().ItemSpacing.y));
  const float top = ImGui::GetCursorScreenPos().y;
  row_text(13, to_u32(STRONG_TEXT), "Master", ROW_HEIGHT);
  // The readout uses the louder of the left and right held peaks.
  const float c = std::max(held_peak(ctx.temp, MASTER_LEFT_METER), held_peak(ctx.temp, MASTER_RIGHT_METER));
  // At or below -90 dB there is no readout, and the toggles follow the title directly.
  if (c > -90.0f) {
    ImGui::SameLine();
    const ImVec2 a = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton("##highest_peak", v2(READOUT_WIDTH, ROW_HEIGHT));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (ImGui::IsItemHovered()) {
      dl->AddRectFilled(a, v2(a.x + READOUT_WIDTH, a.y + ROW_HEIGHT), to_u32(HEADER_FILL), 11);
      set_cursor(ctx, CursorKind::PointingHand);
      ImGui::SetTooltip("Highest peak. Click to reset");
    }
    centred_text(dl, CHIP_TEXT_SIZE, v2(a.x + READOUT_WIDTH / 2, a.y + ROW_HEIGHT / 2),
                       to_u32(c >= 0.0f ? RED : TEXT_GREY), highest_peak_text(c).c_str());
    // Clearing drops every meter's record, not only the master ones, and each is recreated fresh
    // on its next draw.
    if (clicked) meter_peak_map(ctx.temp).clear();
  }
  ImGui::SameLine();
  // The cursor goes back to the row's top, so the chips line up with the title row.
  ImGui::SetCursorScreenPos(v2(ImGui::GetCursorScreenPos().x, top));
  analyzer_toggles(ctx, tilt, hold, right);
  ImGui::PopStyleVar();
}

}  // namespace quivertane
