/*
 * Paints the master panel: a framed box holding the header row, then the analyzer row of plot, two
 * peak meters and a dB scale. Each frame, spectrum_analyzer reads the spectrum from the buffer (or
 * silence when it is null), advances the caller's view state with analyzer_step, and paints the
 * grid, the curves and, under the pointer, a readout, so the curves move only while they are
 * drawn. The row asks for another repaint while the pointer is over the plot or the curves are
 * still moving.
 */
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analyzer/spectrum.h"
#include "widgets/imgui_colors.h"
#include "widgets/text_items.h"
#include "widgets/imgui_points.h"
#include "meters/peak_meter.h"
#include "platform/gui_context.h"

namespace quivertane {

namespace {
constexpr float FRAME_MARGIN = 10;
constexpr float FRAME_INSET = FRAME_MARGIN + 1;  // margin and border
constexpr float LABEL_SIZE = 9;
constexpr float ROW_SPACING = 3;
constexpr float METER_COLUMN = 48;  // two meters, the scale and the spacing beside the plot
constexpr float SCALE_WIDTH = 20;
using namespace spectrum_colors;  // the palette's colours of this view

struct Plot {
  float left, top, right, bottom;
  float width() const { return right - left; }
  float height() const { return bottom - top; }
  // 0 dB maps to the top and -80 to the bottom, with values clamped between them; -20 dB sits a
  // quarter of the way down.
  float y_of(float db) const { return top + (-std::min(std::max(db, -80.0f), 0.0f) / 80.0f) * height(); }
};

void paint_grid(ImDrawList* dl, const Plot& p, float fmax) {
  char label[8];
  for (int v = 0; v >= -60; v -= 20) {
    const float y = p.y_of(static_cast<float>(v));
    dl->AddLine(v2(p.left, y), v2(p.right, y), to_u32(GRID));
    std::snprintf(label, sizeof label, "%d", v);
    const ImVec2 e = text_extent(LABEL_SIZE, label);
    paint_text(dl, LABEL_SIZE, v2(p.left - 5 - e.x, y - e.y / 2), to_u32(TEXT_GREY), label);
  }
  struct Line {
    float hz;
    const char* label;
  };
  static constexpr Line LINES[] = {{50, nullptr},  {100, "100"},  {200, nullptr},  {500, nullptr},
                                   {1000, "1k"},   {2000, nullptr}, {5000, nullptr}, {10000, "10k"}};
  for (const Line& l : LINES) {
    // Lines at or above the top of the axis are left out: at an 8 kHz rate fmax is 3920 Hz, so the
    // 5k and 10k lines are dropped.
    if (!(l.hz < fmax)) continue;
    const float x = p.left + frequency_x(l.hz, fmax, p.width());
    dl->AddLine(v2(x, p.top), v2(x, p.bottom), to_u32(GRID));
    if (l.label) {
      const ImVec2 e = text_extent(LABEL_SIZE, l.label);
      paint_text(dl, LABEL_SIZE, v2(x - e.x / 2, p.bottom + 3), to_u32(TEXT_GREY), l.label);
    }
  }
}

void paint_curves(ImDrawList* dl, const Plot& p, const AnalyzerViewState& s) {
  const size_t n = s.smoothed_db.size();
  std::vector<ImVec2> curve(n), hold(n);
  for (size_t i = 0; i < n; ++i) {
    const float x = p.left + (static_cast<float>(i) + 0.5f) / static_cast<float>(n) * p.width();
    curve[i] = v2(x, p.y_of(s.smoothed_db[i]));
    hold[i] = v2(x, p.y_of(s.hold_db[i]));
  }
  // The area under the curve fades downwards: two vertices per point.
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  // This needs n >= 2; analyzer_step has just sized the curves to display_points, which is at
  // least 8.
  dl->PrimReserve(static_cast<int>(6 * (n - 1)), static_cast<int>(2 * n));
  const ImDrawIdx base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  for (size_t i = 0; i < n; ++i) {
    dl->PrimWriteVtx(curve[i], uv, AREA_TOP);
    dl->PrimWriteVtx(v2(curve[i].x, p.bottom), uv, AREA_BOTTOM);
  }
  for (size_t i = 0; i + 1 < n; ++i) {
    // Even vertices lie on the curve and odd ones on the plot bottom, so each pair of neighbouring
    // points forms the quad of triangles (k, k+1, k+2) and (k+2, k+1, k+3).
    const ImDrawIdx k = static_cast<ImDrawIdx>(base + 2 * i);
    dl->PrimWriteIdx(k);
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(k + 1));
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(k + 2));
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(k + 2));
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(k + 1));
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(k + 3));
  }
  // The hold line is drawn first, so the thicker main curve lies over it.
  if (s.hold) dl->AddPolyline(hold.data(), static_cast<int>(n), HOLD_LINE, 0, 1);
  dl->AddPolyline(curve.data(), static_cast<int>(n), to_u32(ACCENT), 0, 1.6f);
}

void paint_readout(ImDrawList* dl, const Plot& p, const AnalyzerViewState& s, float fmax, ImVec2 pointer) {
  dl->AddLine(v2(pointer.x, p.top), v2(pointer.x, p.bottom), HOVER_LINE);
  const float t = (pointer.x - p.left) / p.width();
  const size_t n = s.smoothed_db.size();
  // The index of the display point under the pointer, clamped to 0..n-1; the readout shows the
  // smoothed level, not the hold.
  const size_t j = std::min(n - 1, static_cast<size_t>(std::max(t * static_cast<float>(n), 0.0f)));
  const std::string text = analyzer_readout(frequency_at(t, fmax), s.smoothed_db[j]);
  const ImVec2 e = text_extent(10, text.c_str(), true);
  const ImVec2 box = v2(p.right - e.x - 14, p.top + 4);
  dl->AddRectFilled(box, v2(box.x + e.x + 8, box.y + e.y + 4), READOUT_FILL, 6);
  paint_text(dl, 10, v2(box.x + 4, box.y + 2), to_u32(TEXT_DARK), text.c_str(), true);
}

void paint_scale(ImDrawList* dl, ImVec2 a, float h) {
  const float x = a.x + 2;
  paint_text(dl, LABEL_SIZE, v2(x, a.y + 6), to_u32(TEXT_GREY), "0");
  static constexpr std::pair<float, const char*> MARKS[] = {{0.2f, "-12"}, {0.4f, "-24"}, {0.8f, "-48"}};
  for (const auto& [f, label] : MARKS) {
    const ImVec2 e = text_extent(LABEL_SIZE, label);
    paint_text(dl, LABEL_SIZE, v2(x, a.y + 6 + f * (h - 6) - e.y / 2), to_u32(TEXT_GREY), label);
  }
}
}  // namespace

void spectrum_analyzer(GuiContext& ctx, const AnalyzerBuffer* buffer, float width, float h,
                       AnalyzerViewState& state, float left_peak, float right_peak) {
  // Narrows the horizontal spacing between plot, meters and scale for this row; it is popped at
  // the row's end.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v2(ROW_SPACING, ImGui::GetStyle().ItemSpacing.y));
  const ImVec2 r0 = ImGui::GetCursorScreenPos();
  // The meters and the scale take METER_COLUMN, and the plot region keeps at least 80 pixels.
  const float rw = std::max(width - METER_COLUMN, 80.0f);
  ImGui::Dummy(v2(rw, h));
  const bool hovered = ImGui::IsItemHovered();
  // The insets leave 26 pixels on the left for the dB labels and 16 at the bottom for the
  // frequency labels.
  const Plot p{r0.x + 26, r0.y + 6, r0.x + rw - 6, r0.y + h - 16};
  // A plot that is too small paints nothing and skips analyzer_step, so the state keeps its last
  // values until the plot grows again.
  if (p.width() >= 40 && p.height() >= 30) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(r0, v2(r0.x + rw, r0.y + h), to_u32(PLOT_FILL), 10);
    const float sr = buffer ? buffer->sample_rate.load(std::memory_order_relaxed) : 44100.0f;
    const float fmax = analyzer_fmax(sr);
    paint_grid(dl, p, fmax);
    std::array<float, ANALYZER_BINS> bins;
    if (buffer)
      ring_spectrum_db(*buffer, bins);
    else
      bins.fill(-180.0f);
    analyzer_step(state, bins, display_points(p.width()), sr, ImGui::GetIO().DeltaTime);
    dl->PushClipRect(v2(p.left, p.top), v2(p.right, p.bottom), true);
    paint_curves(dl, p, state);
    const ImVec2 m = ImGui::GetIO().MousePos;
    const bool inside = m.x >= p.left && m.x <= p.right && m.y >= p.top && m.y <= p.bottom;
    if (hovered && inside) paint_readout(dl, p, state, fmax, m);
    dl->PopClipRect();
    // Repaints are requested only while the readout follows the pointer or the curves are still
    // moving, so a settled analyzer asks for no further frames.
    if (ctx.repaint && ((hovered && inside) || analyzer_wants_frame(state))) ctx.repaint->request_repaint();
  }
  ImGui::SameLine();
  peak_meter(ctx, h, MASTER_LEFT_METER, left_peak, true);
  ImGui::SameLine();
  peak_meter(ctx, h, MASTER_RIGHT_METER, right_peak, true);
  ImGui::SameLine();
  const ImVec2 s0 = ImGui::GetCursorScreenPos();
  ImGui::Dummy(v2(SCALE_WIDTH, h));
  paint_scale(ImGui::GetWindowDrawList(), s0, h);
  ImGui::PopStyleVar();
}

void master_analyzer_frame(GuiContext& ctx, float width, float height, AnalyzerViewState& state,
                           const AnalyzerBuffer* buffer, float left_peak, float right_peak) {
  const ImVec2 a = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(a, v2(a.x + width, a.y + height), to_u32(WHITE), 12);
  dl->AddRect(a, v2(a.x + width, a.y + height), to_u32(BORDER), 12, 0, 1);
  const float content_w = width - 2 * FRAME_INSET;
  const float bottom = a.y + height - FRAME_INSET;
  ImGui::SetCursorScreenPos(v2(a.x + FRAME_INSET, a.y + FRAME_INSET));
  ImGui::BeginGroup();
  master_meter_header(ctx, state.tilt, state.hold, a.x + FRAME_INSET + content_w);
  // The analyzer row fills the height the header leaves, down to the bottom inset, with a minimum
  // of 60 pixels.
  const float h = std::max(bottom - ImGui::GetCursorScreenPos().y, 60.0f);
  spectrum_analyzer(ctx, buffer, content_w, h, state, left_peak, right_peak);
  ImGui::EndGroup();
  // The panel takes its whole box, also when its contents are shorter.
  ImGui::SetCursorScreenPos(a);
  // One Dummy placed from the panel's corner moves the layout past the whole box, and is taller
  // when the contents ran beyond it.
  ImGui::Dummy(v2(width, std::max(height, ImGui::GetItemRectMax().y - a.y)));
}

}  // namespace quivertane
