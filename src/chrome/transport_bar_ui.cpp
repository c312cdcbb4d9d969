#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "widgets/anchored_text.h"
#include "widgets/fonts.h"
#include "widgets/imgui_colors.h"
#include "widgets/imgui_points.h"
#include "chrome/menus_ui.h"
#include "chrome/transport_bar.h"
#include "edit/loop.h"
#include "engine/transport.h"
#include "files/project_actions.h"
#include "metronome/metronome_menu.h"
#include "record/recording.h"

namespace quivertane {
namespace {

constexpr float PILL_HEIGHT = 32;
const ImVec2 PILL_PADDING(8, 4);  // around a pill's glyph or text
constexpr float TEMPO_FIELD_WIDTH = 96;
const ImVec2 METRONOME_SIZE(44, 32);
constexpr WidgetId TEMPO_TYPED = widget_id("transport.tempo.typed");  // a typed tempo not yet confirmed

// One left-to-right row whose items are centred vertically on it.
class Row {
 public:
  Row() : top_(ImGui::GetCursorScreenPos().y), x_(ImGui::GetCursorScreenPos().x),
          height_(std::max(ImGui::GetFrameHeight(), PILL_HEIGHT)) {}
  // Places the cursor for the next item of `size`; returns its top-left corner.
  ImVec2 next(ImVec2 size) {
    const ImVec2 p = v2(x_, top_ + (height_ - size.y) / 2);
    ImGui::SetCursorScreenPos(p);
    x_ += size.x + ImGui::GetStyle().ItemSpacing.x;
    return p;
  }
  // An empty stretch of `width`, spaced like an item.
  void gap(float width) { x_ += width + ImGui::GetStyle().ItemSpacing.x; }
  // Places an item of `size` with its right edge at `right`; returns its top-left corner.
  ImVec2 at_right(float right, ImVec2 size) const {
    const ImVec2 p = v2(right - size.x, top_ + (height_ - size.y) / 2);
    ImGui::SetCursorScreenPos(p);
    return p;
  }

 private:
  float top_, x_, height_;
};

struct Pill {
  ImVec2 min_size;
  float radius;
  std::optional<Rgba> fill;  // absent: the toolkit's button fill, with its hover and press shades
};

ImVec2 pill_size(ImVec2 content, const Pill& pill) {
  return v2(std::max(pill.min_size.x, content.x + 2 * PILL_PADDING.x),
            std::max(pill.min_size.y, content.y + 2 * PILL_PADDING.y));
}

// A pill-shaped button of `size` at `pos`; the caller paints its content on top.
bool pill_at(const char* id, ImVec2 pos, ImVec2 size, const Pill& pill) {
  const ImVec2 end = v2(pos.x + size.x, pos.y + size.y);
  ImGui::SetCursorScreenPos(pos);
  const bool clicked = ImGui::InvisibleButton(id, size);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (pill.fill) {
    dl->AddRectFilled(pos, end, to_u32(*pill.fill), pill.radius);
  } else {
    const ImGuiCol shade = ImGui::IsItemActive() ? ImGuiCol_ButtonActive
                           : ImGui::IsItemHovered() ? ImGuiCol_ButtonHovered
                                                    : ImGuiCol_Button;
    dl->AddRectFilled(pos, end, ImGui::GetColorU32(shade), pill.radius);
    dl->AddRect(pos, end, ImGui::GetColorU32(ImGuiCol_Border), pill.radius, 0, ImGui::GetStyle().FrameBorderSize);
  }
  return clicked;
}

// The next pill of the row around `content`; `a..b` is where it went.
bool pill_button(Row& row, const char* id, ImVec2 content, const Pill& pill, ImVec2& a, ImVec2& b) {
  const ImVec2 size = pill_size(content, pill);
  a = row.next(size);
  b = v2(a.x + size.x, a.y + size.y);
  return pill_at(id, a, size, pill);
}

ImVec2 centre_of(ImVec2 a, ImVec2 b) { return v2((a.x + b.x) / 2, (a.y + b.y) / 2); }

// One glyph with its inked box, not its line box, centred on `centre`: a sign sits in the
// middle of its button whatever the font's ascent.
void centred_glyph(ImFont* font, float size, ImVec2 centre, ImU32 colour, ImWchar c, const char* text) {
  const ImFontGlyph* g = font->FindGlyph(c);
  if (!g) return centred_text(ImGui::GetWindowDrawList(), font, size, centre, colour, text);
  const float k = size / font->FontSize;
  const ImVec2 pos = v2(centre.x - (g->X0 + g->X1) / 2 * k, centre.y - (g->Y0 + g->Y1) / 2 * k);
  ImGui::GetWindowDrawList()->AddText(font, size, pos, colour, text);
}

void tooltip_on_hover(const std::string& text) {
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text.c_str());
}

// The transport signs, painted: the text fonts hold no such glyphs. `s` is the text size.
void paint_play(ImDrawList* dl, ImVec2 c, float s, ImU32 colour) {
  const float h = 0.36f * s, w = 0.62f * s, x = c.x - w / 2 + 0.06f * s;  // optically centred
  dl->AddTriangleFilled(v2(x, c.y - h), v2(x, c.y + h), v2(x + w, c.y), colour);
}

void paint_pause(ImDrawList* dl, ImVec2 c, float s, ImU32 colour) {
  const float h = 0.34f * s, bar = 0.19f * s, gap = 0.17f * s;
  dl->AddRectFilled(v2(c.x - gap / 2 - bar, c.y - h), v2(c.x - gap / 2, c.y + h), colour, 1);
  dl->AddRectFilled(v2(c.x + gap / 2, c.y - h), v2(c.x + gap / 2 + bar, c.y + h), colour, 1);
}

// A bar at the left, then two triangles pointing to it.
void paint_rewind(ImDrawList* dl, ImVec2 c, float s, ImU32 colour) {
  const float h = 0.3f * s, bar = 0.12f * s, tri = 0.3f * s, gap = 0.04f * s;
  const float left = c.x - (bar + gap + 2 * tri) / 2;
  dl->AddRectFilled(v2(left, c.y - h), v2(left + bar, c.y + h), colour);
  for (int i = 0; i < 2; ++i) {
    const float x = left + bar + gap + i * tri;
    dl->AddTriangleFilled(v2(x, c.y), v2(x + tri, c.y - h), v2(x + tri, c.y + h), colour);
  }
}

void label(Row& row, ImFont* font, float size, Rgba colour, const char* text) {
  ImGui::PushFont(font);
  const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text);
  row.next(extent);
  ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(colour));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void metronome_button(AppState& app, Row& row) {
  MetronomeControl& m = app.metronome;
  const ImVec2 a = row.next(METRONOME_SIZE);
  const bool clicked = ImGui::InvisibleButton("##metronome", METRONOME_SIZE);
  const bool hovered = ImGui::IsItemHovered();
  const MetronomeButtonLook look = metronome_button_look(m, app.playing, app.playhead, hovered);
  const ImVec2 b = v2(a.x + METRONOME_SIZE.x, a.y + METRONOME_SIZE.y);
  const ImVec2 c = centre_of(a, b);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(a, b, to_u32(look.background), 18);
  const ImU32 ink = to_u32(look.ink);
  const ImVec2 body[] = {v2(c.x - 6.5f, c.y + 8), v2(c.x + 6.5f, c.y + 8), v2(c.x + 3, c.y - 8),
                         v2(c.x - 3, c.y - 8)};
  dl->AddPolyline(body, 4, ink, ImDrawFlags_Closed, 1.6f);
  const float sa = std::sin(look.pendulum_angle), ca = std::cos(look.pendulum_angle);
  dl->AddLine(v2(c.x, c.y + 6), v2(c.x + 15 * sa, c.y + 6 - 15 * ca), ink, 1.6f);
  dl->AddCircleFilled(v2(c.x + 9 * sa, c.y + 6 - 9 * ca), 2.2f, ink);
  if (look.flash) {
    // Straight alpha: the opacity alone, the colour's channels untouched.
    const ImU32 col = to_u32_at_alpha(look.flash_color, static_cast<uint8_t>(std::lround(look.flash_opacity * 255)));
    dl->AddCircleFilled(v2(b.x - 7, a.y + 7), 3, col);
  }
  if (hovered) ImGui::SetTooltip("%s", metronome_tooltip(m).c_str());
  if (clicked) click_metronome(m);
  // The options stay reachable without a stream: they are kept for when one exists.
  if (ImGui::BeginPopupContextItem("##metronome_options")) {
    metronome_menu(m);
    ImGui::EndPopup();
  }
}

void top_bar_actions_in(AppState& app, GuiContext& ctx, const Row& row) {
  const ImGuiStyle& style = ImGui::GetStyle();
  float right = ImGui::GetWindowDrawList()->GetClipRectMax().x;

  // Help, at the right end.
  ImFont* help_font = text_font(15);
  const Pill help_pill{v2(30, 30), 15, std::nullopt};
  const ImVec2 help_size = pill_size(help_font->CalcTextSizeA(15, FLT_MAX, 0, "?"), help_pill);
  const ImVec2 a = row.at_right(right, help_size);
  const bool help = pill_at("##help", a, help_size, help_pill);
  centred_text(ImGui::GetWindowDrawList(), help_font, 15, centre_of(a, v2(a.x + help_size.x, a.y + help_size.y)),
               to_u32(STRONG_TEXT), "?");
  tooltip_on_hover(HELP_TOOLTIP);
  if (help) app.help_open = true;
  right = a.x - style.ItemSpacing.x;

  // The Export menu button opens its menu below itself, ending at its right edge: the
  // button sits at the window's right end, so a menu to its right would be cut off.
  const ImVec2 export_size = v2(ImGui::CalcTextSize("Export").x + 2 * style.FramePadding.x, ImGui::GetFrameHeight());
  row.at_right(right, export_size);
  if (ImGui::Button("Export", export_size)) {
    ImGui::OpenPopup("##export_menu");
    // A menu placed by its own width is measured in one hidden frame and shown in the
    // next; without input nothing else would draw that one.
    if (ctx.repaint) ctx.repaint->request_repaint();
  }
  ImGui::SetNextWindowPos(ImGui::GetItemRectMax(), ImGuiCond_Always, v2(1, 0));
  if (ImGui::BeginPopup("##export_menu")) {
    if (export_menu(app) && ctx.repaint) ctx.repaint->request_repaint();
    ImGui::EndPopup();
  }
  right = ImGui::GetItemRectMin().x - style.ItemSpacing.x;

  const ImVec2 save_size = v2(ImGui::CalcTextSize("Save").x + 2 * style.FramePadding.x, ImGui::GetFrameHeight());
  row.at_right(right, save_size);
  if (ImGui::Button("Save", save_size)) save_project(app, ctx, false);
}

// The tempo field: a drag changes the tempo as it goes; a typed value waits until it is
// confirmed (Enter or a click elsewhere), so the song does not jump through "1" and "12" on
// the way to 120, and Escape leaves the tempo as it was.
void tempo_field(AppState& app, GuiContext& ctx, Row& row) {
  const std::optional<double> typed = ctx.temp.get<double>(TEMPO_TYPED);
  double bpm = typed.value_or(app.project.bpm);
  row.next(v2(TEMPO_FIELD_WIDTH, ImGui::GetFrameHeight()));
  ImGui::SetNextItemWidth(TEMPO_FIELD_WIDTH);
  const bool changed = ImGui::DragScalar("##tempo", ImGuiDataType_Double, &bpm, 0.5f, &MIN_TEMPO, &MAX_TEMPO,
                                         "%g BPM", ImGuiSliderFlags_AlwaysClamp);
  if (ImGui::TempInputIsActive(ImGui::GetItemID())) {
    if (changed) ctx.temp.set(TEMPO_TYPED, bpm);
    return;
  }
  // Escape gives back the text the typing began with, which reads as a change to it.
  if (typed) ctx.temp.remove(TEMPO_TYPED);
  if (changed || typed) change_tempo(app, bpm);
}

void transport_bar_in(AppState& app, GuiContext& ctx, Row& row) {
  label(row, text_font(HEADING_TEXT_SIZE), HEADING_TEXT_SIZE, STRONG_TEXT, PRODUCT_NAME);
  label(row, text_font(BODY_TEXT_SIZE), BODY_TEXT_SIZE, TEXT_GREY, PRODUCT_VERSION);
  row.gap(20);

  ImVec2 a, b;
  if (pill_button(row, "##rewind", v2(16, 16), Pill{v2(40, 32), 18, std::nullopt}, a, b)) rewind(app);
  paint_rewind(ImGui::GetWindowDrawList(), centre_of(a, b), 16, ImGui::GetColorU32(ImGuiCol_Text));

  const bool playing = app.playing;  // as read from the engine at the start of the frame
  if (pill_button(row, "##play", v2(18, 18), Pill{v2(52, 32), 18, ACCENT}, a, b) && app.audio_output.engine)
    toggle_playback(*app.audio_output.engine);
  (playing ? paint_pause : paint_play)(ImGui::GetWindowDrawList(), centre_of(a, b), 18, to_u32(WHITE));

  const bool lit = record_button_lit(app.record);
  ImFont* record_font = text_font(16);
  const char* record_sign = "\xE2\x97\x8F";  // "●"
  const ImVec2 sign = record_font->CalcTextSizeA(16, FLT_MAX, 0, record_sign);
  const bool record = pill_button(row, "##record", sign, Pill{v2(40, 32), 18, lit ? RECORD_RED : BUTTON_GREY}, a, b);
  centred_glyph(record_font, 16, centre_of(a, b), to_u32(lit ? WHITE : RECORD_RED), 0x25CF, record_sign);
  tooltip_on_hover(RECORD_TOOLTIP);
  if (record) toggle_record(app);
  row.gap(10);

  tempo_field(app, ctx, row);
  row.gap(6);

  metronome_button(app, row);
  row.gap(6);

  const bool loop_on = load_loop_state(ctx).enabled;
  ImFont* loop_font = text_font(12.5f);
  const ImVec2 loop_text = loop_font->CalcTextSizeA(12.5f, FLT_MAX, 0, "Loop");
  const bool loop = pill_button(row, "##loop", loop_text, Pill{v2(52, 28), 14, loop_on ? LOOP_ORANGE : BUTTON_GREY}, a, b);
  centred_text(ImGui::GetWindowDrawList(), loop_font, 12.5f, centre_of(a, b), to_u32(loop_on ? WHITE : TEXT_DARK), "Loop");
  tooltip_on_hover(LOOP_TOOLTIP);
  if (loop) toggle_loop(app, ctx);
  row.gap(6);

  label(row, mono_font(MONO_READOUT_SIZE), MONO_READOUT_SIZE, TEXT_DARK, position_text(app.playhead).c_str());

  top_bar_actions_in(app, ctx, row);
}

}  // namespace

void transport_panel_body(AppState& app, GuiContext& ctx) { transport_bar(app, ctx); }

void transport_bar(AppState& app, GuiContext& ctx) {
  Row row;
  transport_bar_in(app, ctx, row);
}

void top_bar_actions(AppState& app, GuiContext& ctx) { top_bar_actions_in(app, ctx, Row()); }

}  // namespace quivertane
