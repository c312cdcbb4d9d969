#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "arrangement/track_header.h"
#include "arrangement/track_header_view.h"
#include "commands/command_table.h"
#include "edit/gesture.h"
#include "pointer/pointer_widget.h"
#include "widgets/anchored_text.h"
#include "widgets/imgui_colors.h"
#include "widgets/imgui_points.h"

namespace quivertane {
namespace {

using K = TrackHeaderAction::Kind;
using namespace header_colors;  // the palette's colours of this view

// Channels of the column's draw list: the cards lie under their widgets, which are submitted
// first (so they take the pointer), and the fade of a dragged card lies over both.
enum Channel { CARDS = 0, WIDGETS = 1, FADE = 2, CHANNELS = 3 };

const std::string REMOVE_TOOLTIP = with_keys("Delete track ({} to undo)", {CommandId::Undo});

ImVec2 lo(const Rect& r) { return v2(r.min_x, r.min_y); }
ImVec2 hi(const Rect& r) { return v2(r.max_x, r.max_y); }

// A widget over the visible part of `r` with its hover text.
PointerEvents sensed(GuiContext& ctx, const char* salt, const Rect& r, const Rect& clip, const char* hover_text) {
  const PointerEvents g = pointer_widget(ctx, salt, intersect(r, clip));
  if (g.hovered) ImGui::SetTooltip("%s", hover_text);
  return g;
}

// A one-letter toggle; true when clicked this frame. The caller records the change.
bool track_toggle_button(GuiContext& ctx, const char* salt, const Rect& r, const Rect& clip, const char* label,
                         bool on, Rgba color, const char* hover_text) {
  const PointerEvents g = sensed(ctx, salt, r, clip, hover_text);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(lo(r), hi(r), to_u32(on ? color : g.hovered ? TOGGLE_HOVERED : TOGGLE_IDLE), 6);
  centred_text(dl, 11.5f, (r.min_x + r.max_x) / 2, (r.min_y + r.max_y) / 2,
               on ? WHITE : g.hovered ? TEXT_DARK : TEXT_GREY, label);
  return g.clicked;
}

struct SliderChange {
  bool changed = false;
  float value = 0;
  bool began = false;  // a press on the slider began a gesture this frame
  bool ended = false;  // and it ends this frame
};

// A horizontal slider that follows the pointer absolutely; a double click may reset it to 0.
SliderChange track_slider(GuiContext& ctx, const char* salt, const Rect& r, const Rect& clip, float value, float min,
                          float max, Rgba color, const char* hover_text, bool reset_on_double_click) {
  const PointerEvents g = sensed(ctx, salt, r, clip, hover_text);
  SliderChange out;
  if ((g.dragged || g.clicked) && g.pos) out = {true, slider_value_at(g.pos->x, r.min_x, r.width(), min, max)};
  if (reset_on_double_click && g.double_clicked) out = {true, 0};
  out.began = g.drag_started || g.clicked;
  out.ended = g.drag_stopped || g.clicked;
  if (g.hovered || g.dragging) set_cursor(ctx, CursorKind::ResizeHorizontal);

  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float cy = (r.min_y + r.max_y) / 2;
  const float v = out.changed ? out.value : value;
  const float t = max > min ? std::clamp((v - min) / (max - min), 0.0f, 1.0f) : 0.0f;
  const float kx = r.min_x + (std::isnan(t) ? 0.0f : t) * r.width();
  dl->AddRectFilled(v2(r.min_x, cy - 2), v2(r.max_x, cy + 2), to_u32(BORDER), 2);
  dl->AddRectFilled(v2(r.min_x, cy - 2), v2(kx, cy + 2), to_u32(color), 2);
  const float radius = g.dragging || g.dragged ? 8 : 7;
  dl->AddCircleFilled(v2(kx, cy), radius, to_u32(WHITE));
  dl->AddCircle(v2(kx, cy), radius, to_u32(KNOB_RING), 0, 1);
  return out;
}

void change_instrument_menu(std::vector<TrackHeaderAction>& actions, size_t track) {
  for (int id = 0; id < INSTRUMENT_COUNT; ++id) {
    const auto instrument = static_cast<InstrumentId>(id);
    ImGui::PushID(id);
    if (ImGui::MenuItem(std::string(instrument_name(instrument)).c_str()))
      actions.push_back({K::ChangeInstrument, track, 0, instrument});
    ImGui::PopID();
  }
}

void track_context_menu(std::vector<TrackHeaderAction>& actions, size_t track, const Track& t) {
  if (ImGui::MenuItem("Delete track")) actions.push_back({K::DeleteTrack, track});
  if (t.is_audio()) return;
  if (ImGui::BeginMenu("Change instrument")) {
    change_instrument_menu(actions, track);
    ImGui::EndMenu();
  }
}

// The card's secondary-click menu. It belongs to the project it was opened on: once that was
// replaced (an undo, an assistant's edit) its track index may name another track, so it closes.
void card_menu(AppState& app, GuiContext& ctx, const PointerEvents& card, size_t i,
               std::vector<TrackHeaderAction>& actions) {
  if (card.secondary_clicked) {
    ImGui::OpenPopup("menu");
    ctx.temp.set(CARD_MENU_MARK_ID, mark_project(app));
  }
  if (!ImGui::BeginPopup("menu")) return;
  const auto opened_on = ctx.temp.get<ProjectMark>(CARD_MENU_MARK_ID);
  if (!opened_on || project_replaced_since(app, *opened_on)) ImGui::CloseCurrentPopup();
  else track_context_menu(actions, i, app.project.tracks[i]);
  ImGui::EndPopup();
}

// A header slider's gesture: it takes no undo snapshot, and once anything else changed the
// project during the drag it records nothing more.
bool slider_gesture(AppState& app, const SliderChange& c, const HeaderSliderDrag& slider) {
  if (c.began) begin_gesture(app, slider, GestureUndo::None);
  const bool current = c.changed && gesture_current(app, slider);
  if (c.ended) end_gesture(app, slider);
  return current;
}

// One card: its widgets first, then the card's own widget, the actions in their fixed order,
// and the card painted beneath the widgets.
void header_card(AppState& app, GuiContext& ctx, const Rect& column, size_t i, float top,
                 const std::optional<size_t>& drag, std::vector<TrackHeaderAction>& actions) {
  const Track& t = app.project.tracks[i];
  const HeaderCardLayout l = header_card_layout(column.min_x, top);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImGui::PushID(static_cast<int>(i));

  dl->ChannelsSetCurrent(WIDGETS);
  const bool mute = track_toggle_button(ctx, "m", l.mute, column, "M", t.mute, MUTE_ON, "Mute");
  const bool solo = track_toggle_button(ctx, "s", l.solo, column, "S", t.solo, SOLO_ON, "Solo");
  const PointerEvents remove = sensed(ctx, "x", l.remove, column, REMOVE_TOOLTIP.c_str());
  if (remove.hovered) dl->AddRectFilled(lo(l.remove), hi(l.remove), to_u32(with_alpha(DELETE_RED, 30)), 6);
  centred_text(dl, 17, l.remove_glyph.x, l.remove_glyph.y, remove.hovered ? DELETE_RED : TEXT_GREY, "\u00d7");
  const float level = level_bar_width(app.meter_levels, i);
  if (level > 0)
    dl->AddRectFilled(v2(l.level_left, l.level_top), v2(l.level_left + level, l.level_bottom), to_u32(LEVEL_GREEN),
                      1.5f);
  const SliderChange volume =
      track_slider(ctx, "v", l.volume, column, t.volume, 0, 1.25f, track_colour(t.color_index), "Volume", false);
  const SliderChange pan =
      track_slider(ctx, "p", l.pan, column, t.pan, -1, 1, TEXT_GREY, "Pan (double-click to center)", true);

  const PointerEvents card = pointer_widget(ctx, "hdr", intersect(l.card, column));
  if (card.clicked) actions.push_back({K::Select, i});
  if (card.drag_started) {
    // The move's one snapshot is the move's own, at the release.
    begin_gesture(app, ReorderDrag{i}, GestureUndo::None);
    actions.push_back({K::Select, i});
  }
  if (!drag && card.hovered) set_cursor(ctx, CursorKind::OpenHand);
  card_menu(app, ctx, card, i, actions);
  if (mute) actions.push_back({K::ToggleMute, i});
  if (solo) actions.push_back({K::ToggleSolo, i});
  if (remove.clicked) actions.push_back({K::DeleteTrack, i});
  if (slider_gesture(app, volume, {i, 0})) actions.push_back({K::SetVolume, i, volume.value});
  if (slider_gesture(app, pan, {i, 1})) actions.push_back({K::SetPan, i, pan.value});

  dl->ChannelsSetCurrent(CARDS);
  const bool current = i == app.current_track;
  // Solid but for the current track's tint: the timeline paints its white only under that one.
  dl->AddRectFilled(lo(l.card), hi(l.card), to_u32(current ? with_alpha(ACCENT, 14) : CARD_FILL), HEADER_CARD_ROUNDING);
  dl->AddRect(lo(l.card), hi(l.card), to_u32(current ? ACCENT : BORDER), HEADER_CARD_ROUNDING, 0, current ? 1.5f : 1.0f);
  dl->AddRectFilled(lo(l.stripe), hi(l.stripe), to_u32(track_colour(t.color_index)), 2);
  text_left_centred_cut(dl, 13.5f, l.name.x, l.name.y, l.name_right, TEXT_DARK, t.name);
  text_left_centred(dl, 11, l.subtitle.x, l.subtitle.y, TEXT_GREY, track_header_subtitle(t));
  if (drag == i) {
    dl->ChannelsSetCurrent(FADE);
    dl->AddRectFilled(lo(l.card), hi(l.card), to_u32(with_alpha(WHITE, 150)), HEADER_CARD_ROUNDING);
  }
  ImGui::PopID();
}

// The cards of the rows that reach into the header column, clipped to it.
void header_pass(AppState& app, GuiContext& ctx, const TimelineRects& rects, const TimelineView& view,
                 const std::optional<size_t>& drag, std::vector<TrackHeaderAction>& actions) {
  const Rect& column = rects.headers;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImGui::PushClipRect(lo(column), hi(column), true);
  dl->ChannelsSplit(CHANNELS);
  for (size_t i = 0; i < app.project.tracks.size(); ++i) {
    if (!header_card_shown(rects, view, i)) continue;
    header_card(app, ctx, column, i, row_top(view, i), drag, actions);
  }
  dl->ChannelsMerge();
  ImGui::PopClipRect();
}

void paint_ghost_card(const Track& t, Point pointer) {
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  const float x = pointer.x + 14, y = pointer.y + 8;
  dl->AddRectFilled(v2(x - 2, y + 1), v2(x + 192, y + 45), to_u32(with_alpha(BLACK, 28)), 14);
  dl->AddRectFilled(v2(x, y), v2(x + 190, y + 40), to_u32(WHITE), 12);
  dl->AddRect(v2(x, y), v2(x + 190, y + 40), to_u32(ACCENT), 12, 0, 1.5f);
  dl->AddRectFilled(v2(x + 8, y + 8), v2(x + 12, y + 32), to_u32(track_colour(t.color_index)), 2);
  text_left_centred_cut(dl, 13, x + 20, y + 20, x + 182, TEXT_DARK, t.name);  // 8 px inside the body
}

// The pointer inside the window. While a button is held the window goes on receiving the
// pointer outside it: such a position counts as lost.
std::optional<Point> pointer_position() {
  if (!ImGui::IsMousePosValid()) return std::nullopt;
  const ImVec2 m = ImGui::GetIO().MousePos;
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  if (!(m.x >= 0 && m.y >= 0 && m.x < size.x && m.y < size.y)) return std::nullopt;
  return Point{m.x, m.y};
}

// A header drag in progress since an earlier frame: while held, the band and the ghost; on the
// release (or once no button is down) the one move it makes, if any. A pointer that left the
// window ends it there and then, without a move.
void reorder_step(AppState& app, GuiContext& ctx, const TimelineRects& rects, const TimelineView& view,
                  const ReorderDrag& drag, std::vector<TrackHeaderAction>& actions) {
  if (!gesture_current(app, drag)) return end_gesture(app, drag);
  set_cursor(ctx, CursorKind::Grabbing);
  if (ctx.repaint) ctx.repaint->request_repaint();
  const ImGuiIO& io = ImGui::GetIO();
  bool released = false, down = false;
  for (int b = 0; b < ImGuiMouseButton_COUNT; ++b) {
    released = released || io.MouseReleased[b];
    down = down || io.MouseDown[b];
  }
  const size_t n = app.project.tracks.size(), from = drag.track;
  const std::optional<Point> p = pointer_position();
  if (!released && down && p) {
    const ReorderTarget target = reorder_target(p->y, view.lanes_top, view.vscroll, n, from);
    if (target.to != from)
      draw_track_drop_indicator(ImGui::GetWindowDrawList(), rects.view, view.lanes_left, view.lanes_top,
                                row_top(view, target.gap), "Move track here");
    if (from < n) paint_ghost_card(app.project.tracks[from], *p);
    return;
  }
  end_gesture(app, drag);
  if (!p) return;
  const ReorderTarget target = reorder_target(p->y, view.lanes_top, view.vscroll, n, from);
  if (target.to != from) actions.push_back({K::MoveTrack, from, 0, 0, target.to});
}

}  // namespace

bool header_card_shown(const TimelineRects& rects, const TimelineView& view, size_t track) {
  const float top = row_top(view, track);
  return !(top > rects.view.max_y || top + ROW_HEIGHT < rects.lanes.min_y);
}

void track_headers_step(AppState& app, GuiContext& ctx, const TimelineRects& rects, const TimelineView& view) {
  // Read once before the first card: a drag that starts in this pass shows from the next frame.
  const std::optional<size_t> drag = dragged_track(app);
  std::vector<TrackHeaderAction> actions;
  header_pass(app, ctx, rects, view, drag, actions);
  if (drag) reorder_step(app, ctx, rects, view, ReorderDrag{*drag}, actions);
  apply_track_header_actions(app, actions);
}

}  // namespace quivertane
