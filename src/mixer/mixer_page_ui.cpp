#include <imgui.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "analyzer/spectrum.h"
#include "widgets/fonts.h"
#include "widgets/imgui_colors.h"
#include "widgets/text_items.h"
#include "widgets/imgui_points.h"
#include "edit/track_settings.h"
#include "meters/peak_meter.h"
#include "mixer/mixer_page.h"
#include "mixer/strip.h"

namespace quivertane {

namespace {
constexpr float PAGE_LEFT_SPACE = 14;
constexpr float COLUMN_GAP = 8;
constexpr float STRIP_MARGIN = 7;
constexpr float STRIP_CONTENT = 50;
constexpr float STRIP_ROW_GAP = 4;
constexpr float NAME_SIZE = 11;
constexpr float FADER_WIDTH = 16, FADER_LENGTH = 100;
constexpr float STRIP_METER_HEIGHT = 106;
constexpr float FADER_METER_GAP = 6;
constexpr float PAN_WIDTH = 42;
constexpr float BUTTON_SIZE = 20, BUTTON_GAP = 3;
constexpr float ROW_WHEEL_STEP = 40;  // px of scroll per wheel notch, as on the timeline
using namespace mixer_colors;  // the palette's colours of this view

// Moves the cursor right by `dx` within the current row.
void indent_row(float dx) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(v2(p.x + dx, p.y));
}

// The M or S button; returns whether it was clicked.
bool strip_button(const char* text, bool on, Rgba on_fill) {
  const ImVec4 fill = to_vec4(on ? on_fill : HEADER_FILL);
  ImGui::PushStyleColor(ImGuiCol_Button, fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, fill);
  // The toolkit centres the text's line box, which sets a capital right of centre and low: the
  // button keeps its label as its id, and the letter is drawn centred on its own ink.
  ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(INVISIBLE));
  const bool clicked = ImGui::Button(text, v2(BUTTON_SIZE, BUTTON_SIZE));
  ImGui::PopStyleColor(4);
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ImFont* font = ImGui::GetFont();
  if (const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(text[0]))) {
    const float k = NAME_SIZE / font->FontSize;
    const float x = std::round((a.x + b.x) / 2 - k * (g->X0 + g->X1) / 2);
    const float y = std::round((a.y + b.y) / 2 - k * (g->Y0 + g->Y1) / 2);
    ImGui::GetWindowDrawList()->AddText(font, NAME_SIZE, v2(x, y), to_u32(on ? WHITE : TEXT_DARK), text);
  }
  return clicked;
}

// The working copy of one strip for a frame.
struct StripWork {
  float volume, pan;
  bool mute, solo;
  bool name_clicked = false;
  TrackMixChange change;
};

// The height of a strip's name, wrapped at the strip's width.
float strip_name_height(const std::string& name) {
  const std::string short_name = strip_short_name(name);
  return std::max(text_font(NAME_SIZE)->CalcTextSizeA(NAME_SIZE, FLT_MAX, STRIP_CONTENT, short_name.c_str()).y,
                  NAME_SIZE);
}

// The name takes `height`, the tallest name of the row, so that a wrapped name does not push
// its strip's fader below its neighbours'.
bool strip_name(const std::string& name, Rgba colour, float height) {
  ImFont* font = text_font(NAME_SIZE);
  const std::string short_name = strip_short_name(name);
  const ImVec2 e = font->CalcTextSizeA(NAME_SIZE, FLT_MAX, STRIP_CONTENT, short_name.c_str());
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const bool clicked = ImGui::InvisibleButton("##name", v2(STRIP_CONTENT, std::max({e.y, NAME_SIZE, height})));
  ImGui::GetWindowDrawList()->AddText(font, NAME_SIZE, v2(p.x + std::max(0.0f, (STRIP_CONTENT - e.x) / 2), p.y),
                                      to_u32(colour), short_name.c_str(), nullptr, STRIP_CONTENT);
  return clicked;
}

void strip_volume_fader(GuiContext& ctx, StripWork& w, size_t index, float level) {
  const float row_w = FADER_WIDTH + FADER_METER_GAP + 8;
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float x = p.x + (STRIP_CONTENT - row_w) / 2;
  ImGui::SetCursorScreenPos(v2(x, p.y + (STRIP_METER_HEIGHT - FADER_LENGTH) / 2));
  if (ImGui::VSliderFloat("##volume", v2(FADER_WIDTH, FADER_LENGTH), &w.volume, 0.0f, 1.0f, ""))
    w.change.volume = w.volume;
  ImGui::SetCursorScreenPos(v2(x + FADER_WIDTH + FADER_METER_GAP, p.y));
  peak_meter(ctx, STRIP_METER_HEIGHT, static_cast<int64_t>(index), level, false);
}

void strip_pan(StripWork& w) {
  indent_row((STRIP_CONTENT - PAN_WIDTH) / 2);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, v2(4, 3));
  ImGui::SetNextItemWidth(PAN_WIDTH);
  if (ImGui::SliderFloat("##pan", &w.pan, -1.0f, 1.0f, "")) w.change.pan = w.pan;
  ImGui::PopStyleVar();
}

void strip_mute_solo(StripWork& w) {
  indent_row((STRIP_CONTENT - 2 * BUTTON_SIZE - BUTTON_GAP) / 2);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
  ImGui::PushFont(text_font(NAME_SIZE));
  if (strip_button("M", w.mute, MUTE_ON)) {
    w.mute = !w.mute;
    w.change.mute = w.mute;
  }
  ImGui::SameLine(0, BUTTON_GAP);
  if (strip_button("S", w.solo, ACCENT)) {
    w.solo = !w.solo;
    w.change.solo = w.solo;
  }
  ImGui::PopFont();
  ImGui::PopStyleVar();
}

// One strip at the cursor; answers its working copy after the user's input.
StripWork channel_strip(GuiContext& ctx, const Track& track, size_t index, float level, bool current,
                        float name_height) {
  StripWork w{track.volume, track.pan, track.mute, track.solo, false, {}};
  const Rgba colour = track_colour(track.color_index);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos(v2(p.x + STRIP_MARGIN, p.y + STRIP_MARGIN));
  ImGui::BeginGroup();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v2(ImGui::GetStyle().ItemSpacing.x, STRIP_ROW_GAP));
  ImGui::Dummy(v2(STRIP_CONTENT, 0));
  ImGui::SetCursorScreenPos(v2(p.x + STRIP_MARGIN, p.y + STRIP_MARGIN));
  w.name_clicked = strip_name(track.name, colour, name_height);
  strip_volume_fader(ctx, w, index, level);
  strip_pan(w);
  strip_mute_solo(w);
  ImGui::PopStyleVar();
  ImGui::EndGroup();
  const ImVec2 q = v2(p.x + STRIP_CONTENT + 2 * STRIP_MARGIN, ImGui::GetItemRectMax().y + STRIP_MARGIN);
  dl->ChannelsSetCurrent(0);
  dl->AddRectFilled(p, q, to_u32(WHITE), 12);
  if (current)
    dl->AddRect(p, q, to_u32(ACCENT), 12, 0, 1.5f);
  else
    dl->AddRect(p, q, to_u32(BORDER), 12, 0, 1);
  dl->ChannelsMerge();
  ImGui::SetCursorScreenPos(p);
  ImGui::Dummy(v2(q.x - p.x, q.y - p.y));
  return w;
}
}  // namespace

void channel_strips(AppState& app, GuiContext& ctx, size_t n) {
  // The strips report what the pointer did; the song changes after the row is drawn.
  std::optional<size_t> named;
  std::vector<std::pair<size_t, TrackMixChange>> changes;
  n = std::min(n, app.project.tracks.size());
  float name_height = 0;
  for (size_t i = 0; i < n; ++i) name_height = std::max(name_height, strip_name_height(app.project.tracks[i].name));
  const auto level = [&](size_t i) { return i < app.meter_levels.size() ? app.meter_levels[i] : 0.0f; };
  // Only the strips in view are laid out and drawn: a row of a thousand strips passes the
  // 65,536 vertices the toolkit allows one window (it aborts), and costs every frame. The row
  // keeps its width, and the meters of the strips out of view go on stepping, so that one
  // scrolled into view shows its true held peak.
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float pitch = STRIP_CONTENT + 2 * STRIP_MARGIN + spacing;
  const float scroll = std::max(ImGui::GetScrollX(), 0.0f);
  const size_t first = std::min(n, static_cast<size_t>(scroll / pitch));
  const size_t end = std::min(n, static_cast<size_t>((scroll + ImGui::GetWindowWidth()) / pitch) + 1);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(v2(origin.x + static_cast<float>(first) * pitch, origin.y));
  for (size_t i = first; i < end; ++i) {
    if (i > first) ImGui::SameLine();
    ImGui::PushID(static_cast<int>(i));
    const StripWork w = channel_strip(ctx, app.project.tracks[i], i, level(i), i == app.current_track, name_height);
    ImGui::PopID();
    if (w.name_clicked) named = i;
    if (w.change.any()) changes.emplace_back(i, w.change);
  }
  if (end < n) {
    ImGui::SameLine();
    ImGui::Dummy(v2(static_cast<float>(n - end) * pitch - spacing, 0));
  }
  MeterPeakMap& meters = meter_peak_map(ctx.temp);
  const auto step_meters = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      MeterPeak& m = meters[static_cast<int64_t>(i)];
      meter_step(m, level(i), false, ImGui::GetTime(), ImGui::GetIO().DeltaTime);
      if (meter_wants_frame(m) && ctx.repaint) ctx.repaint->request_repaint();
    }
  };
  step_meters(0, first);
  step_meters(end, n);
  if (named) app.current_track = *named;
  for (const auto& [i, change] : changes) control_track_mix(app, ctx, i, change);
}

void wheel_scrolls_row() {
  const ImGuiIO& io = ImGui::GetIO();
  // The wheel, Shift+wheel or a sideways wheel: the row has no vertical scrolling.
  const float notches = io.MouseWheelH != 0 ? io.MouseWheelH : io.MouseWheel;
  if (notches == 0 || io.KeyCtrl || !ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows)) return;
  ImGui::SetScrollX(std::clamp(ImGui::GetScrollX() - notches * ROW_WHEEL_STEP, 0.0f, ImGui::GetScrollMaxX()));
}

void no_tracks_message(float width) {
  const char* text = "Add a track to use the mixer and effects";
  const ImVec2 e = text_extent(BODY_TEXT_SIZE, text);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(v2(p.x + std::max(0.0f, (width - e.x) / 2), p.y));
  ImGui::Dummy(e);
  paint_text(ImGui::GetWindowDrawList(), BODY_TEXT_SIZE, ImGui::GetItemRectMin(), to_u32(TEXT_GREY), text);
}

void mixer_page(AppState& app, GuiContext& ctx, size_t n, float width, float height, AnalyzerBuffer* analyzer) {
  const float left = ImGui::GetCursorScreenPos().x;
  const float gap = ImGui::GetStyle().ItemSpacing.x + COLUMN_GAP;
  indent_row(PAGE_LEFT_SPACE);
  if (ImGui::BeginChild("##mixer_strips", v2(strips_column_width(n, width), height), false,
                        ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
    channel_strips(app, ctx, n);
    wheel_scrolls_row();
  }
  ImGui::EndChild();

  ImGui::SameLine(0, gap);
  AnalyzerViewState view = load_analyzer_view(ctx.temp);
  // The page is the one reader that lowers the output peaks: each reading is the highest
  // since the last one.
  float peak_left = 0, peak_right = 0;
  if (analyzer) {
    peak_left = std::bit_cast<float>(analyzer->peak_left.exchange(0));
    peak_right = std::bit_cast<float>(analyzer->peak_right.exchange(0));
  }
  master_analyzer_frame(ctx, master_column_width(width), height, view, analyzer, peak_left, peak_right);
  store_analyzer_view(ctx.temp, std::move(view));

  ImGui::SameLine(0, gap);
  const float rest = std::max(width - (ImGui::GetCursorScreenPos().x - left), 1.0f);
  if (ImGui::BeginChild("##mixer_effects", v2(rest, height), false, ImGuiWindowFlags_NoScrollbar))
    effects_panel(app, ctx, height);
  ImGui::EndChild();
}

}  // namespace quivertane
