/*
 * Runs one frame of the timeline. arrangement_view measures the panel's remaining area and fills a
 * Frame with geometry, view, snap step and pointer facts. It then handles input in order (wheel,
 * cursor, ruler, automation strips, lanes) and only then paints. Scroll and zoom go back to
 * AppState through write_view. seek may move the engine and records seek_target, so the playhead
 * painted in the same frame already shows the new beat. Whether the playhead is being dragged in
 * the lanes is carried from frame to frame in ctx.temp under PLAYHEAD_DRAG_ID. Painting runs back
 * to front and ends with the playhead, so it lies over everything else.
 */
#include "arrangement/arrangement_view.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include <imgui.h>

#include "arrangement/loop_bar_view.h"
#include "arrangement/timeline_geometry.h"
#include "arrangement/track_header.h"
#include "arrangement/track_header_view.h"
#include "automation/automation_strips.h"
#include "widgets/fonts.h"
#include "widgets/imgui_colors.h"
#include "edit/clip_drag.h"
#include "edit/clip_ops.h"
#include "engine/transport.h"
#include "pointer/pointer_widget.h"
#include "widgets/anchored_text.h"
#include "widgets/paint_uncovered.h"
#include "widgets/pixel_lines.h"
#include "widgets/position_text.h"
#include "widgets/imgui_points.h"

namespace quivertane {
namespace {
using namespace timeline_colors;  // the palette's colours of this view

// Wheel notches to points, and the zoom one Ctrl+wheel notch gives.
constexpr float WHEEL_STEP = 40;
// The zoom factor is ZOOM_PER_NOTCH raised to the wheel amount: two notches give 1.21, one notch
// back gives about 0.909.
constexpr float ZOOM_PER_NOTCH = 1.1f;
constexpr float BAR_NUMBER_GAP = 4;  // the least room between two bar numbers

// lo and hi turn a Rect's corners into the ImVec2 pairs that the draw list calls take.
ImVec2 lo(const Rect& r) { return v2(r.min_x, r.min_y); }
ImVec2 hi(const Rect& r) { return v2(r.max_x, r.max_y); }

// Everything one frame works out before it handles input and paints.
struct Frame {
  TimelineRects rects;
  TimelineView view;
  // The grid step in beats for the current zoom; snap ignores it while Alt is held.
  Beat snap_step = 1;
  bool alt = false;
  // Empty when ImGui reports no valid mouse position, so every pointer test checks it first.
  std::optional<Point> hover;
  // Taken from app.playhead before any seek this frame, so grab tests use where the playhead was
  // drawn last frame.
  float playhead_x = 0;
  bool near_ruler_playhead = false;
  // The previous frame's drag flag; lanes_step starts from it and writes the new value back to
  // ctx.temp.
  bool playhead_drag_at_start = false;
  // Set by seek; paint_playhead prefers it over app.playhead, so a seek shows at once, even with
  // no engine running.
  std::optional<Beat> seek_target;
  // Only set while the lanes are hovered and not dragged, so a clip under a drag is not
  // highlighted.
  std::optional<ClipRef> hovered_clip;
};

// Built once per frame before the strips' widgets, then reused for their handling and painting, so
// all three share one beat-to-x mapping and one row layout.
StripFrame automation_frame(const Frame& f) {
  StripFrame s;
  s.axis = {f.view.lanes_left, f.view.scroll, f.view.px_per_beat};
  s.lanes = f.rects.lanes;
  s.first_row_top = row_top(f.view, 0);
  s.row_height = ROW_HEIGHT;
  s.snap_step = f.snap_step;
  s.alt = f.alt;
  return s;
}

// With snap_step 1, beat 3.4 goes through snap_beat; with Alt held it stays 3.4.
Beat snap(const Frame& f, Beat b) { return f.alt ? b : snap_beat(b, f.snap_step); }

void seek(AppState& app, Frame& f, float x) {
  // The snapped beat is floored at 0, so dragging left of the timeline's start seeks to beat 0.
  const Beat beat = std::max(snap(f, beat_at_x(f.view, x)), 0.0);
  // Without an engine only seek_target changes, and the display still follows the pointer.
  if (app.audio_output.engine)
    seek_to_beats(*app.audio_output.engine, beat, app.project.bpm, app.project.sample_rate);
  f.seek_target = beat;
}

void write_view(AppState& app, const TimelineView& v) {
  app.timeline_scroll = v.scroll;
  app.px_per_beat = v.px_per_beat;
  app.timeline_vscroll = v.vscroll;
}

void wheel_step(AppState& app, Frame& f, const PointerEvents& ruler) {
  const ImGuiIO& io = ImGui::GetIO();
  // Over the lanes the window must also be hovered; AllowWhenBlockedByActiveItem keeps the wheel
  // working while another item is active.
  const bool over_lanes = f.hover && f.rects.lanes.contains(f.hover->x, f.hover->y) &&
                          ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  if (!over_lanes && !ruler.hovered) return;
  WheelInput in;
  if (io.KeyCtrl && io.MouseWheel != 0) {
    in.zoom = std::pow(ZOOM_PER_NOTCH, io.MouseWheel);
  } else {
    // Shift turns the vertical wheel into horizontal scrolling and drops the vertical part. One
    // notch down with no modifier gives dy = -40.
    in.dx = (io.KeyShift ? io.MouseWheel : io.MouseWheelH) * WHEEL_STEP;
    in.dy = io.KeyShift ? 0 : io.MouseWheel * WHEEL_STEP;
  }
  if (f.hover) in.pointer_x = f.hover->x;
  // apply_wheel receives the track count and the visible lane height, from the lanes' top to their
  // bottom.
  apply_wheel(f.view, in, app.project.tracks.size(), f.rects.lanes.max_y - f.view.lanes_top);
  write_view(app, f.view);
}

// The pointer cursor over the ruler and the lanes; later widgets may replace it.
void cursor_step(AppState& app, GuiContext& ctx, const Frame& f, const PointerEvents& ruler,
                 const PointerEvents& lanes, bool playhead_drag) {
  // The checks run in priority order and the first match returns: a playhead or ruler drag, the
  // ruler (open hand near the playhead), then in the lanes the playhead band, clip edges, a
  // running clip drag, clip bodies, and the pen.
  if (playhead_drag || ruler.dragging) return set_cursor(ctx, CursorKind::Grabbing);
  if (ruler.hovered) return set_cursor(ctx, f.near_ruler_playhead ? CursorKind::OpenHand : CursorKind::PointingHand);
  if (!(lanes.hovered || lanes.dragging) || !f.hover) return;
  const Point p = *f.hover;
  // The same PLAYHEAD_GRAB_LANES band that lanes_step uses to start a playhead drag, so the cursor
  // and the gesture agree.
  if (std::abs(p.x - f.playhead_x) <= PLAYHEAD_GRAB_LANES) return set_cursor(ctx, CursorKind::OpenHand);
  if (hit_clip_edge(app.project, f.view, p)) return set_cursor(ctx, CursorKind::ResizeHorizontal);
  const DragMode drag = drag_mode(app.gesture);
  if (drag == DragMode::MoveClip) return set_cursor(ctx, CursorKind::Grabbing);
  if (drag == DragMode::ResizeClipEdge) return set_cursor(ctx, CursorKind::ResizeHorizontal);
  if (hit_clip(app.project, f.view, p)) return set_cursor(ctx, CursorKind::OpenHand);
  if (app.pen_mode) set_cursor(ctx, CursorKind::Crosshair);
}

// A drag that did not grab the playhead: a clip edge, a clip body, or the pen on an empty lane.
void clip_drag_start(AppState& app, const Frame& f, Point p) {
  // Edges are tested before bodies, as in cursor_step, so the resize cursor and the resize drag
  // match.
  if (auto e = hit_clip_edge(app.project, f.view, p)) return begin_clip_edge_drag(app, e->track, e->clip, e->edge);
  if (auto c = hit_clip(app.project, f.view, p)) {
    // The pointer's distance into the clip: a pointer at beat 10.5 on a clip starting at 8 gives
    // 2.5.
    const Beat offset = beat_at_x(f.view, p.x) - app.project.tracks[c->track].clips[c->clip].start;
    return begin_clip_move(app, c->track, c->clip, offset);
  }
  const int64_t r = row_index(f.view, p.y);
  // A row above the first or past the last ends the drag start without any effect.
  if (r < 0 || static_cast<uint64_t>(r) >= app.project.tracks.size()) return;
  const size_t row = static_cast<size_t>(r);
  // The current track changes even when no clip is then begun.
  app.current_track = row;
  if (!app.pen_mode || app.project.tracks[row].is_audio()) return;
  // The pen's clip starts on the zoom's grid even while Alt is held.
  const Beat b = beat_at_x(f.view, p.x);
  // The start is floored to the grid: with step 1, beat 5.7 gives 5. The length is at least a
  // quarter beat, so a step of 0.125 gives 0.25.
  begin_pen_clip(app, row, std::max(std::floor(b / f.snap_step) * f.snap_step, 0.0), std::max(f.snap_step, 0.25));
}

// Floors to a 4-beat bar, never below 0: beat 9.3 gives 8, and beat -1 gives 0.
Beat bar_under(const Frame& f, float x) { return std::max(std::floor(beat_at_x(f.view, x) / 4), 0.0) * 4; }

void lane_click(AppState& app, const Frame& f, Point p) {
  const int64_t r = row_index(f.view, p.y);
  if (r < 0 || static_cast<uint64_t>(r) >= app.project.tracks.size()) return;
  const size_t row = static_cast<size_t>(r);
  // The hit clip counts only if it lies on the clicked row. A Ctrl-click also cuts the clip at the
  // snapped pointer beat and reports a failure in the status.
  if (auto c = hit_clip(app.project, f.view, p); c && c->track == row) {
    select_clip(app, c->track, c->clip);
    if (ImGui::GetIO().KeyCtrl) {
      const auto cut = split_clip_at(app, c->track, c->clip, snap(f, beat_at_x(f.view, p.x)));
      if (!cut) app.status = "Cannot cut: " + cut.error();
    }
    return;
  }
  app.current_track = row;
  // On an empty lane the click clears the selection and the focused note; with the pen it creates
  // a one-bar clip instead.
  if (!app.pen_mode) {
    app.selection = Selection::none();
    app.focused_note.reset();
    return;
  }
  create_clip(app, row, bar_under(f, p.x), 4);
}

void lane_double_click(AppState& app, const Frame& f, Point p) {
  // A double click on an empty lane creates a one-bar clip with or without the pen, but never over
  // a clip.
  if (hit_clip(app.project, f.view, p)) return;
  const int64_t r = row_index(f.view, p.y);
  if (r < 0 || static_cast<uint64_t>(r) >= app.project.tracks.size()) return;
  create_clip(app, static_cast<size_t>(r), bar_under(f, p.x), 4);
}

// The lanes' gestures in their fixed order: drag start, drag, drag end, click, double click.
void lanes_step(AppState& app, GuiContext& ctx, Frame& f, const PointerEvents& g) {
  bool playhead_drag = f.playhead_drag_at_start;
  if (g.drag_started) {
    // The grab test uses where the press began, when known, rather than where the pointer is once
    // the drag starts.
    const std::optional<Point> start = g.press_origin ? g.press_origin : g.pos;
    if (start) {
      if (std::abs(start->x - f.playhead_x) <= PLAYHEAD_GRAB_LANES) playhead_drag = true;
      else clip_drag_start(app, f, *start);
    }
  }
  if (g.dragged && g.pos) {
    if (playhead_drag) seek(app, f, g.pos->x);
    else drag_clip_frame(app, beat_at_x(f.view, g.pos->x), f.alt ? 0 : f.snap_step);
  }
  if (g.drag_stopped) {
    playhead_drag = false;
    // Called on every drag stop, including the end of a playhead drag.
    end_clip_drag(app);
  }
  // Written every frame, so the next frame's playhead_drag_at_start reads the current state.
  ctx.temp.set(PLAYHEAD_DRAG_ID, playhead_drag);
  if (g.clicked && g.pos) lane_click(app, f, *g.pos);
  // Click and double click are checked separately; a frame that has both runs both handlers, click
  // first.
  if (g.double_clicked && g.pos) lane_double_click(app, f, *g.pos);
}

// What the rows' fills and the header cards paint solid over the view's white, which then
// needs no white beneath: each row's fill but the current one's (a tint), and the middle of
// each card drawn but the current one's (a tint too).
std::vector<Rect> solid_over_view(const AppState& app, const Frame& f) {
  std::vector<Rect> out;
  const size_t n = app.project.tracks.size();
  if (n == 0) return out;
  const Rect& lanes = f.rects.lanes;
  // The bands are clamped to both the lanes' visible span and the rows' extent.
  const float top = std::max(lanes.min_y, row_top(f.view, 0)), bottom = std::min(lanes.max_y, row_top(f.view, n));
  const size_t current = app.current_track;
  if (current < n) {
    // Two bands leave out the tinted current row: with current 1, one band runs from the top to
    // row_top(1) and the other from row_top(2) to the bottom.
    out.push_back({lanes.min_x, top, lanes.max_x, std::min(bottom, row_top(f.view, current))});
    out.push_back({lanes.min_x, std::max(top, row_top(f.view, current + 1)), lanes.max_x, bottom});
  } else {
    // A current_track past the last row leaves no tint, so the whole row span is one band.
    out.push_back({lanes.min_x, top, lanes.max_x, bottom});
  }
  const Rect& column = f.rects.headers;
  for (size_t i = 0; i < n; ++i) {
    if (i == current || !header_card_shown(f.rects, f.view, i)) continue;
    // The solid parts of each rounded card, cut to the header column.
    for (const Rect& r : solid_interior(header_card_layout(column.min_x, row_top(f.view, i)).card, HEADER_CARD_ROUNDING))
      out.push_back(intersect(r, column));
  }
  return out;
}

void paint_lane_backgrounds(ImDrawList* dl, const AppState& app, const Frame& f) {
  dl->PushClipRect(lo(f.rects.lanes), hi(f.rects.lanes), true);
  const float right = f.rects.view.max_x;
  for (size_t i = 0; i < app.project.tracks.size(); ++i) {
    const float top = row_top(f.view, i);
    // Rows wholly above or below the lanes are skipped.
    if (top > f.rects.lanes.max_y || top + ROW_HEIGHT < f.rects.lanes.min_y) continue;  // clipped away
    // The current row gets a faint accent tint; the others alternate white and ROW_ODD by even or
    // odd index.
    const Rgba fill = i == app.current_track ? with_alpha(ACCENT, 10) : i % 2 == 0 ? WHITE : ROW_ODD;
    dl->AddRectFilled(v2(f.view.lanes_left, top), v2(right, top + ROW_HEIGHT), to_u32(fill));
    // On the row's last pixel row: the next row's fill would cover the row below it.
    pixel_row_line(dl, f.view.lanes_left, right, top + ROW_HEIGHT - 1, to_u32(BORDER));
  }
  dl->PopClipRect();
}

void paint_ruler(ImDrawList* dl, const Frame& f, const PointerEvents& ruler) {
  const Rect& R = f.rects.view;
  const std::vector<RulerMark> marks = ruler_marks(f.view, R.max_x);
  dl->PushClipRect(lo(f.rects.lanes), hi(f.rects.lanes), true);
  for (const RulerMark& m : marks)
    pixel_column_line(dl, m.x, f.rects.lanes.min_y, R.max_y, to_u32(m.bar ? BAR_LINE : BEAT_LINE));
  dl->PopClipRect();
  dl->PushClipRect(lo(f.rects.ruler), hi(f.rects.ruler), true);
  ImFont* font = text_font(12);
  float numbers_end = -FLT_MAX;  // the right end of the last bar number drawn
  for (const RulerMark& m : marks) {
    // Bar ticks start 24 px below the view's top and beat ticks 40 px below it; both end at 46 px.
    pixel_column_line(dl, m.x, R.min_y + (m.bar ? 24 : 40), R.min_y + 46, to_u32(BORDER));
    if (!m.bar) continue;
    // Zoomed out, numbers would run together: one that would touch the last is left out.
    const std::string number = std::to_string(m.bar_number);
    // With numbers_end 120 and gap 4, a number at x = 117 would start at 122, which is less than
    // 124, so it is skipped.
    if (m.x + 5 < numbers_end + BAR_NUMBER_GAP) continue;
    text_left_centred(dl, font, 12, m.x + 5, R.min_y + 31, BAR_NUMBER, number);
    numbers_end = m.x + 5 + font->CalcTextSizeA(12, FLT_MAX, 0, number.c_str()).x;
  }
  dl->PopClipRect();
  if (ruler.hovered && !ruler.dragging && f.hover) {
    // The hover guide sits on the snapped beat, floored at 0, and shows only when it falls inside
    // the lanes' horizontal span.
    const float x = x_of_beat(f.view, std::max(snap(f, beat_at_x(f.view, f.hover->x)), 0.0));
    if (x >= f.view.lanes_left && x <= R.max_x) {
      dl->AddLine(v2(x, R.min_y + 32), v2(x, R.min_y + 46), to_u32(with_alpha(TEXT_DARK, 60)));
      dl->PushClipRect(lo(f.rects.lanes), hi(f.rects.lanes), true);
      dl->AddLine(v2(x, f.rects.lanes.min_y), v2(x, R.max_y), to_u32(with_alpha(TEXT_DARK, 22)));
      dl->PopClipRect();
    }
  }
}

void paint_clip(ImDrawList* dl, const AppState& app, const Frame& f, size_t t, size_t c, float top,
                std::vector<WaveColumn>& columns, std::vector<Rect>& notes) {
  const Track& track = app.project.tracks[t];
  const Clip& clip = track.clips[c];
  const float x0 = x_of_beat(f.view, clip.start);
  // The clip's length in beats comes from clip_span, which is given the tempo and sample rate.
  const float x1 = x_of_beat(f.view, clip.start + clip_span(clip, app.project.bpm, app.project.sample_rate));
  if (x0 > f.rects.view.max_x || x1 < f.view.lanes_left) return;
  const Rect body{x0, top + 7, x1, top + 67};
  const Rect clip_area = intersect(body, f.rects.lanes);
  // A clip whose body lies outside the lanes vertically draws nothing.
  if (clip_area.empty()) return;
  const Rgba color = track_colour(track.color_index);
  const bool hovered = f.hovered_clip == ClipRef{t, c};
  // No intersection is needed here, since clip_area is already cut to the lanes.
  dl->PushClipRect(lo(clip_area), hi(clip_area), false);
  // Hovering raises the body's alpha from 64 to 88 and adds an outline.
  dl->AddRectFilled(lo(body), hi(body), to_u32(with_alpha(color, hovered ? 88 : 64)), 8);
  if (hovered) dl->AddRect(lo(body), hi(body), to_u32(with_alpha(color, 150)), 8, 0, 1);
  dl->AddRectFilled(v2(x0, top + 7), v2(x1, top + 25), to_u32(color), 8, ImDrawFlags_RoundCornersTop);
  text_left_centred(dl, 11, x0 + 7, top + 16, WHITE,
                    text_shown_in(text_font(11), 11, clip.name, clip_area.max_x - (x0 + 7)));
  const ImU32 ink = to_u32(color);
  if (clip.is_audio()) {
    // The buffers are the caller's and are cleared per clip, so their storage is reused across
    // clips.
    columns.clear();
    waveform_columns(clip, f.view, top, f.rects.view.max_x, app.project.bpm, app.project.sample_rate, columns);
    for (const WaveColumn& w : columns) dl->AddLine(v2(w.x, w.y0), v2(w.x, w.y1), ink, 1.5f);
  } else {
    notes.clear();
    note_preview_rects(clip, f.view, top, notes);
    for (const Rect& n : notes)
      if (n.max_x >= clip_area.min_x && n.min_x <= clip_area.max_x) dl->AddRectFilled(lo(n), hi(n), ink, 1.5f);
  }
  // A selected clip gets a dark outline and a grip mark inside each end.
  if (app.selection == Selection::clip_at(t, c)) {
    const ImU32 dark = to_u32(TEXT_DARK);
    dl->AddRect(lo(body), hi(body), dark, 8, 0, 2);
    dl->AddRectFilled(v2(x0 + 2, top + 35), v2(x0 + 5, top + 55), dark, 1.5f);
    dl->AddRectFilled(v2(x1 - 5, top + 35), v2(x1 - 2, top + 55), dark, 1.5f);
  }
  dl->PopClipRect();
}

void paint_clips(ImDrawList* dl, const AppState& app, const Frame& f) {
  // Owned here so that one pair of buffers serves every clip of the frame.
  std::vector<WaveColumn> columns;
  std::vector<Rect> notes;
  dl->PushClipRect(lo(f.rects.lanes), hi(f.rects.lanes), true);
  for (size_t t = 0; t < app.project.tracks.size(); ++t) {
    const float top = row_top(f.view, t);
    if (top + ROW_HEIGHT < f.rects.lanes.min_y || top > f.rects.lanes.max_y) continue;
    const Track& track = app.project.tracks[t];
    // The hint shows only on empty tracks that are not audio tracks.
    if (track.clips.empty() && !track.is_audio())
      text_left_centred(dl, 11.5f, f.view.lanes_left + 16, top + 37, with_alpha(TEXT_GREY, 130),
                   "Double-click to create a clip");
    for (size_t c = 0; c < track.clips.size(); ++c) paint_clip(dl, app, f, t, c, top, columns, notes);
  }
  dl->PopClipRect();
}

void paint_scroll_indicator(ImDrawList* dl, const AppState& app, const Frame& f) {
  const float content = static_cast<float>(app.project.tracks.size()) * ROW_HEIGHT;
  const float visible = f.rects.lanes.max_y - f.view.lanes_top;
  const auto thumb = scroll_thumb(content, visible, f.view.vscroll);
  // No thumb is drawn when scroll_thumb gives none.
  if (!thumb) return;
  const float right = f.rects.view.max_x;
  dl->AddRectFilled(v2(right - 7, f.view.lanes_top + thumb->top), v2(right - 3, f.view.lanes_top + thumb->bottom),
                    to_u32(with_alpha(TEXT_DARK, 60)), 2);
}

void paint_playhead(ImDrawList* dl, const AppState& app, const Frame& f) {
  const Rect& R = f.rects.view;
  const Beat beat = f.seek_target ? *f.seek_target : app.playhead;
  const float px = x_of_beat(f.view, beat);
  // The playhead is drawn while within 8 px outside the lanes' left edge or the view's right edge.
  if (!(px >= f.view.lanes_left - 8 && px <= R.max_x + 8)) return;
  // While seeking, dragging or near the ruler, the glow widens from 5 to 7 and a position bubble
  // appears.
  const bool lit = f.seek_target || f.playhead_drag_at_start || f.near_ruler_playhead;
  // Clipped from lanes_left, so the playhead never paints over the track headers.
  dl->PushClipRect(v2(f.view.lanes_left, R.min_y), hi(R), true);
  dl->AddLine(v2(px, R.min_y + 30), v2(px, R.max_y), to_u32(with_alpha(PLAYHEAD_RED, 26)), lit ? 7 : 5);
  const ImU32 red = to_u32(PLAYHEAD_RED);
  dl->AddLine(v2(px, R.min_y + 30), v2(px, R.max_y), red, 1.6f);
  dl->AddRectFilled(v2(px - 7, R.min_y + 19), v2(px + 7, R.min_y + 30), red, 3);
  dl->AddTriangleFilled(v2(px - 4.5f, R.min_y + 29), v2(px + 4.5f, R.min_y + 29), v2(px, R.min_y + 35), red);
  const ImU32 mark = to_u32(with_alpha(WHITE, 170));
  dl->AddLine(v2(px - 2, R.min_y + 22), v2(px - 2, R.min_y + 27), mark);
  dl->AddLine(v2(px + 2, R.min_y + 22), v2(px + 2, R.min_y + 27), mark);
  if (lit) {
    const float x = bubble_left(px, R.max_x);
    dl->AddRectFilled(v2(x, R.min_y + 22), v2(x + 58, R.min_y + 40), to_u32(TEXT_DARK), 9);
    centred_text(dl, mono_font(11), 11, x + 29, R.min_y + 31, WHITE, position_text(beat));
  }
  dl->PopClipRect();
}

}  // namespace

void arrangement_view(AppState& app, GuiContext& ctx) {
  // 1. The whole area the panel offers; the widgets over the lanes and the ruler.
  // The panel keeps its margins as a clip rectangle: the view ends where that ends.
  // On whole pixels, so that the rows' and lines' edges are crisp.
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  const ImVec2 pos = v2(std::ceil(cursor.x), std::ceil(cursor.y));
  // The size shrinks by the rounding shift, so the right and bottom edges stay where the panel put
  // them.
  const ImVec2 avail = v2(ImGui::GetContentRegionAvail().x + cursor.x - pos.x,
                          ImGui::GetContentRegionAvail().y + cursor.y - pos.y);
  const ImVec2 clip_max = ImGui::GetWindowDrawList()->GetClipRectMax();
  // Cut to the draw list's clip rectangle and kept at least 1 px in each direction.
  const Rect R{pos.x, pos.y, std::max(std::min(pos.x + avail.x, clip_max.x), pos.x + 1),
               std::max(std::min(pos.y + avail.y, clip_max.y), pos.y + 1)};
  // Reserves the area in ImGui's layout, because everything is drawn directly to the draw list.
  ImGui::Dummy(v2(R.width(), R.height()));
  Frame f;
  f.rects = timeline_rects(R);
  app.timeline_rect = R;
  app.lane_origin = f.rects.lanes;
  // Widgets on top are submitted first: the toolkit gives them the pointer where they overlap.
  const PointerEvents ruler = pointer_widget(ctx, "timeline.ruler", f.rects.ruler);
  f.view = {f.rects.lanes.min_x, f.rects.lanes.min_y, app.timeline_scroll, app.px_per_beat, app.timeline_vscroll};
  if (ImGui::IsMousePosValid()) f.hover = Point{ImGui::GetIO().MousePos.x, ImGui::GetIO().MousePos.y};

  // 2. Zoom and scroll, then following the playhead.
  wheel_step(app, f, ruler);
  // The visible width in beats: 800 px at 20 px per beat gives 40.
  f.view.scroll = follow_playhead(f.view.scroll, app.playhead, (R.max_x - f.view.lanes_left) / f.view.px_per_beat,
                                  app.playing);
  // Written again because follow_playhead may have changed the scroll after wheel_step.
  write_view(app, f.view);

  // 3. Snap, Alt, the playhead's place.
  f.snap_step = timeline_snap_step(f.view.px_per_beat);
  f.alt = ImGui::GetIO().KeyAlt;
  f.playhead_x = x_of_beat(f.view, app.playhead);
  // Only within the ruler's band, below the loop bar and above RULER_BOTTOM.
  f.near_ruler_playhead = f.hover && std::abs(f.hover->x - f.playhead_x) <= PLAYHEAD_GRAB_RULER &&
                          f.hover->y >= R.min_y + LOOP_BAR_HEIGHT && f.hover->y <= R.min_y + RULER_BOTTOM;
  f.playhead_drag_at_start = ctx.temp.get_or(PLAYHEAD_DRAG_ID, false);
  // The automation strips lie over each row's lower part: their widgets go before the lanes'.
  const StripFrame strip_frame = automation_frame(f);
  const std::vector<StripPointer> strips = automation_strip_widgets(ctx, strip_frame, app);
  const PointerEvents lanes = pointer_widget(ctx, "timeline.lanes", f.rects.lanes);

  // 4. Cursor and the hovered clip.
  cursor_step(app, ctx, f, ruler, lanes, f.playhead_drag_at_start);
  // Hit-tested on the already scrolled view, so the highlight matches this frame's painting.
  if (lanes.hovered && !lanes.dragging && f.hover) f.hovered_clip = hit_clip(app.project, f.view, *f.hover);

  // 5. The ruler seeks on a click and while dragged.
  if ((ruler.clicked || ruler.dragged) && ruler.pos) seek(app, f, ruler.pos->x);
  // 6-9. The lanes: playhead grab, clip drags, clicks.
  lanes_step(app, ctx, f, lanes);
  // 10. The automation strips.
  handle_automation_strips(app, ctx, strip_frame, strips);

  // Painting.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The rounded white card is painted everywhere except the rects that rows and cards paint solid.
  paint_uncovered(dl, R, solid_over_view(app, f), [&] { dl->AddRectFilled(lo(R), hi(R), to_u32(WHITE), 14); });
  dl->AddRect(lo(R), hi(R), to_u32(BORDER), 14);
  paint_lane_backgrounds(dl, app, f);
  paint_ruler(dl, f, ruler);
  pixel_row_line(dl, R.min_x, R.max_x, R.min_y + RULER_BOTTOM, to_u32(BORDER));
  text_left_centred(dl, 11, R.min_x + 18, R.min_y + 31, TEXT_GREY, "TRACKS");
  if (app.project.tracks.empty()) {
    centred_text(dl, 15, (f.rects.lanes.min_x + R.max_x) / 2, (f.rects.lanes.min_y + R.max_y) / 2,
            TEXT_GREY, "Add an instrument from the left to begin");
  }
  // The loop bar handles its input and paints after the ruler, so it lies over the ruler's top.
  loop_bar_step(app, ctx, dl, f.rects, f.view, f.alt);
  paint_loop_shading(dl, ctx, f.rects, f.view);
  paint_automation_strips(dl, app, strip_frame, ctx);
  paint_clips(dl, app, f);
  // 15-16. The header cards with the reorder drag and their actions; an instrument's drop feedback.
  track_headers_step(app, ctx, f.rects, f.view);
  instrument_drop_feedback(app, f.rects, f.view);
  paint_scroll_indicator(dl, app, f);
  // Last, so the playhead lies over the clips, the cards and the drop feedback.
  paint_playhead(dl, app, f);
}

}  // namespace quivertane
