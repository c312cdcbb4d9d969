#include <cmath>

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <iterator>
#include <span>
#include <string>

#include "widgets/anchored_text.h"
#include "widgets/fonts.h"
#include "widgets/imgui_colors.h"
#include "widgets/text_items.h"
#include "widgets/imgui_points.h"
#include "edit/track_settings.h"
#include "mixer/knob.h"
#include "mixer/mixer_page.h"
#include "pointer/pointer_widget.h"

namespace quivertane {

namespace {
constexpr float SECTION_MARGIN = 10;
constexpr float SECTION_GAP = 8;
constexpr float KNOB_GAP = 2;
constexpr float CHIP_MIN_WIDTH = 34, CHIP_HEIGHT = 18;
constexpr float KNOB_RADIUS = 18;
using namespace mixer_colors;  // the palette's colours of this view

void polyline(ImDrawList* dl, const std::array<Point, 33>& pts, ImU32 colour, float width) {
  ImVec2 v[33];
  for (size_t i = 0; i < pts.size(); ++i) v[i] = v2(pts[i].x, pts[i].y);
  dl->AddPolyline(v, 33, colour, 0, width);
}

// One knob at the cursor: dragged vertically by the pointer's motion during a press on it,
// reset by a double-click. True when it changed.
bool knob(GuiContext& ctx, const KnobSpec& k, float& value, Rgba colour) {
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const PointerEvents g = pointer_widget(ctx, k.label, Rect{a.x, a.y, a.x + KNOB_WIDTH, a.y + KNOB_HEIGHT});
  ImGui::Dummy(v2(KNOB_WIDTH, KNOB_HEIGHT));
  const bool changed = knob_update(k, value, g.press_motion.y, g.double_clicked);
  if (g.hovered) set_cursor(ctx, CursorKind::ResizeVertical);

  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Point c{a.x + KNOB_WIDTH / 2, a.y + 24};
  const float f = knob_fraction(k, value);
  const float end = KNOB_START_ANGLE + KNOB_SWEEP;
  polyline(dl, knob_arc_points(KNOB_START_ANGLE, end, c, KNOB_RADIUS), to_u32(KNOB_TRACK), 3.5f);
  const float angle = KNOB_START_ANGLE + KNOB_SWEEP * f;
  if (f > 0.003f) polyline(dl, knob_arc_points(KNOB_START_ANGLE, angle, c, KNOB_RADIUS), to_u32(colour), 3.5f);
  const float cs = std::cos(angle), sn = std::sin(angle);
  dl->AddLine(v2(c.x + 8 * cs, c.y + 8 * sn), v2(c.x + 15 * cs, c.y + 15 * sn), to_u32(TEXT_DARK), 2);
  centred_text(dl, 11, v2(c.x, a.y + 52), to_u32(TEXT_DARK), knob_value_text(k, value).c_str());
  centred_text(dl, 10, v2(c.x, a.y + 66), to_u32(TEXT_GREY), k.label);
  return changed;
}

// A row of knobs over the values `values` points at; true when any changed.
template <size_t N>
bool knob_row(GuiContext& ctx, const std::array<KnobSpec, N>& specs, const std::array<float*, N>& values,
              Rgba colour) {
  bool changed = false;
  for (size_t i = 0; i < N; ++i) {
    if (i > 0) ImGui::SameLine(0, KNOB_GAP);
    changed |= knob(ctx, specs[i], *values[i], colour);
  }
  return changed;
}

// The ON/OFF chip and the title; a click on the chip flips the switch.
bool effect_section_header(bool& on, Rgba colour, const char* title) {
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const char* text = on ? "ON" : "OFF";
  const float w = std::max(CHIP_MIN_WIDTH, text_extent(10.5f, text).x + 12);
  const bool clicked = ImGui::InvisibleButton("##switch", v2(w, CHIP_HEIGHT));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(a, v2(a.x + w, a.y + CHIP_HEIGHT), to_u32(on ? colour : HEADER_FILL), 8);
  centred_text(dl, 10.5f, v2(a.x + w / 2, a.y + CHIP_HEIGHT / 2), to_u32(on ? WHITE : TEXT_GREY), text);
  ImGui::SameLine();
  const float title_h = text_extent(13, title).y;
  ImGui::SetCursorScreenPos(v2(ImGui::GetCursorScreenPos().x, a.y + (CHIP_HEIGHT - title_h) / 2));
  row_text(13, to_u32(STRONG_TEXT), title, title_h);
  if (clicked) on = !on;
  return clicked;
}

// One framed section: header, 2 px, knob row. Turning a knob switches the section on.
template <size_t N>
bool effect_section(GuiContext& ctx, const char* title, bool& on, const std::array<KnobSpec, N>& specs,
                    const std::array<float*, N>& values, Rgba colour) {
  const bool was_on = on;
  ImGui::PushID(title);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos(v2(p.x + SECTION_MARGIN, p.y + SECTION_MARGIN));
  ImGui::BeginGroup();
  bool changed = effect_section_header(on, colour, title);
  ImGui::SetCursorScreenPos(v2(p.x + SECTION_MARGIN, p.y + SECTION_MARGIN + CHIP_HEIGHT + 2));
  if (knob_row(ctx, specs, values, colour)) {
    on = true;
    changed = true;
  }
  ImGui::EndGroup();
  const ImVec2 q = v2(ImGui::GetItemRectMax().x + SECTION_MARGIN, ImGui::GetItemRectMax().y + SECTION_MARGIN);
  dl->ChannelsSetCurrent(0);
  dl->AddRectFilled(p, q, to_u32(WHITE), 12);
  dl->AddRect(p, q, to_u32(was_on ? colour : BORDER), 12, 0, 1);
  dl->ChannelsMerge();
  ImGui::SetCursorScreenPos(p);
  ImGui::Dummy(v2(q.x - p.x, q.y - p.y));
  ImGui::PopID();
  return changed;
}

bool effect_sections_row(GuiContext& ctx, EffectSettings& e, Rgba colour) {
  bool changed = effect_section(ctx, "Equalizer", e.eq.on, EQUALIZER_KNOBS,
                                {&e.eq.low, &e.eq.mid, &e.eq.mid_freq, &e.eq.high}, colour);
  ImGui::SameLine(0, SECTION_GAP);
  changed |= effect_section(
      ctx, "Compressor", e.comp.on, COMPRESSOR_KNOBS,
      {&e.comp.threshold, &e.comp.ratio, &e.comp.attack, &e.comp.release, &e.comp.makeup}, colour);
  ImGui::SameLine(0, SECTION_GAP);
  changed |= effect_section(ctx, "Reverb", e.reverb.on, REVERB_KNOBS,
                            {&e.reverb.mix, &e.reverb.size, &e.reverb.damp}, colour);
  ImGui::SameLine(0, SECTION_GAP);
  changed |= effect_section(ctx, "Delay", e.delay.on, DELAY_KNOBS,
                            {&e.delay.time, &e.delay.feedback, &e.delay.mix}, colour);
  return changed;
}

// Title, hint and the "Reset effects" button, left to right and centred on each other on a
// line. In a narrow column an item that does not fit beside those before it starts the next
// line, and a text wider than the column wraps, the title onto three lines at most before it
// ends in "…": every item shows whole, and the header never scrolls. True when reset was clicked.
bool effects_header(const std::string& track_name) {
  constexpr const char* HINT = "drag a knob, double-click to reset";
  constexpr float HINT_SIZE = 11.5f, LINE_GAP = 4;
  constexpr int TITLE_LINES = 3;
  const ImGuiStyle& style = ImGui::GetStyle();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const auto wrapped = [&](float size, const std::string& text) {
    return text_font(size)->CalcTextSizeA(size, FLT_MAX, width, text.c_str());
  };
  // Only as much of the name as three lines can hold goes into the title: the cut below
  // measures it character by character.
  const std::string shown(text_shown_in(text_font(BODY_TEXT_SIZE), BODY_TEXT_SIZE, track_name, TITLE_LINES * width));
  const std::string title = text_cut_to_fit("Effects - " + shown, [&](const std::string& t) {
    return wrapped(BODY_TEXT_SIZE, t).y <= TITLE_LINES * BODY_TEXT_SIZE;
  });
  struct Item {
    std::string text;  // empty: the button
    float size;
    Rgba colour;
    ImVec2 extent;
  };
  const Item items[] = {
      {title, BODY_TEXT_SIZE, STRONG_TEXT, wrapped(BODY_TEXT_SIZE, title)},
      {HINT, HINT_SIZE, TEXT_GREY, wrapped(HINT_SIZE, HINT)},
      {"", 0, {}, v2(ImGui::CalcTextSize("Reset effects").x + 2 * style.FramePadding.x, ImGui::GetFrameHeight())},
  };
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  float y = origin.y;
  bool reset = false;
  const float spacing = style.ItemSpacing.x;
  for (size_t first = 0, end = 0; first < std::size(items); first = end) {
    float line_w = items[first].extent.x, line_h = items[first].extent.y;
    for (end = first + 1; end < std::size(items) && line_w + spacing + items[end].extent.x <= width; ++end) {
      line_w += spacing + items[end].extent.x;
      line_h = std::max(line_h, items[end].extent.y);
    }
    float x = origin.x;
    for (size_t i = first; i < end; ++i) {
      const Item& it = items[i];
      const ImVec2 at = v2(x, y + (line_h - it.extent.y) / 2);
      ImGui::SetCursorScreenPos(at);
      if (it.text.empty()) {
        reset = ImGui::Button("Reset effects");
      } else {
        ImGui::Dummy(it.extent);
        ImGui::GetWindowDrawList()->AddText(text_font(it.size), it.size, at, to_u32(it.colour), it.text.c_str(),
                                            nullptr, width);
      }
      x += it.extent.x + spacing;
    }
    y += line_h + LINE_GAP;
  }
  ImGui::SetCursorScreenPos(v2(origin.x, y - LINE_GAP + style.ItemSpacing.y));
  return reset;
}
}  // namespace

void effects_panel(AppState& app, GuiContext& ctx, float height) {
  if (app.project.tracks.empty()) return;
  const size_t t = std::min(app.current_track, app.project.tracks.size() - 1);
  const Track& track = app.project.tracks[t];
  EffectSettings work = track.effect_settings;
  const Rgba colour = track_colour(track.color_index);
  const bool reset = effects_header(track.name);
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  bool changed = false;
  const float sections_h = std::min(avail.y, std::max(height - 28, 80.0f));
  if (ImGui::BeginChild("##effect_sections", v2(avail.x, sections_h), false,
                        ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
    changed = effect_sections_row(ctx, work, colour);
    wheel_scrolls_row();
  }
  ImGui::EndChild();
  if (reset && !effects_at_new_track_values(work)) {
    work = EffectSettings{};
    changed = true;
  }
  if (changed) control_track_effects(app, ctx, t, work);
}

}  // namespace quivertane
