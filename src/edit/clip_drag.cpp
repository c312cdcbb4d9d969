#include "edit/clip_drag.h"

#include <algorithm>

#include "edit/command.h"
#include "edit/clip_ops.h"
#include "edit/gesture.h"

namespace quivertane {

Clip rebuild_clip_edge(const Clip& original, ClipEdge edge, Beat q, double bpm, float sample_rate) {
  Clip k = clone_clip(original);
  const Beat span = clip_span(k, bpm, sample_rate);
  if (edge == ClipEdge::Left) {
    const Beat ns = std::min(q, k.start + span - 0.25);
    const Beat d = ns - k.start;
    if (d > 0.0005) {
      auto parts = divide_clip(k, d, bpm, sample_rate);
      return parts ? std::move(parts->second) : k;
    }
    if (d < -0.0005 && k.is_midi()) {
      const Beat s = std::max(ns, 0.0);
      const Beat shift = k.start - s;
      k.start = s;
      k.length = span + shift;
      for (Note& n : *k.notes()) n.start += shift;
    }
    return k;
  }
  const Beat len = std::max(q - k.start, 0.25);
  if (len < span - 0.0005) {
    auto parts = divide_clip(k, len, bpm, sample_rate);
    return parts ? std::move(parts->first) : k;
  }
  if (len > span + 0.0005 && k.is_midi()) k.length = len;
  return k;
}

namespace {

GestureKey drag_key(const DragState& d) {
  const GestureKind kind = d.mode == DragMode::MoveClip ? GestureKind::ClipMove : GestureKind::ClipEdge;
  return {kind, d.track_index, d.clip_index, 0};
}

// The drag still edits the project it began on; otherwise it ends here, untouched.
bool drag_still_current(AppState& app) {
  if (gesture_current(app, drag_key(app.timeline_drag))) return true;
  end_clip_drag(app);
  return false;
}

void start_drag(AppState& app, const DragState& d, GestureUndo undo) {
  begin_gesture(app, drag_key(d), undo);
  app.timeline_drag = d;
}

}  // namespace

void begin_clip_move(AppState& app, size_t track, size_t clip, Beat grab_offset) {
  if (!clip_at(app.project, track, clip)) return;
  DragState d;
  d.mode = DragMode::MoveClip;
  d.track_index = track;
  d.clip_index = clip;
  d.grab_offset = grab_offset;
  start_drag(app, d, GestureUndo::Now);
  select_clip(app, track, clip);
}

void begin_clip_edge_drag(AppState& app, size_t track, size_t clip, ClipEdge edge) {
  const Clip* c = clip_at(app.project, track, clip);
  if (!c) return;
  app.drag_clip = clone_clip(*c);
  DragState d;
  d.mode = DragMode::ResizeClipEdge;
  d.track_index = track;
  d.clip_index = clip;
  d.clip_edge = edge;
  start_drag(app, d, GestureUndo::Now);
  select_clip(app, track, clip);
}

void begin_pen_clip(AppState& app, size_t track, Beat start, Beat length) {
  if (!create_clip(app, track, start, length)) return;
  const size_t index = app.project.tracks[track].clips.size() - 1;
  app.drag_clip = clone_clip(app.project.tracks[track].clips[index]);
  DragState d;
  d.mode = DragMode::ResizeClipEdge;
  d.track_index = track;
  d.clip_index = index;
  d.clip_edge = ClipEdge::Right;
  start_drag(app, d, GestureUndo::Taken);
}

void move_dragged_clip(AppState& app, Beat start) {
  if (app.timeline_drag.mode != DragMode::MoveClip || !drag_still_current(app)) return;
  const DragState& d = app.timeline_drag;
  Clip* c = clip_at(app.project, d.track_index, d.clip_index);
  if (!c) return;
  update_gesture(app, drag_key(d), [&] { c->start = std::max(start, 0.0); });
}

void resize_dragged_clip(AppState& app, Beat q) {
  if (app.timeline_drag.mode != DragMode::ResizeClipEdge || !app.drag_clip || !drag_still_current(app)) return;
  const DragState& d = app.timeline_drag;
  Clip* c = clip_at(app.project, d.track_index, d.clip_index);
  if (!c) return;
  update_gesture(app, drag_key(d), [&] {
    *c = rebuild_clip_edge(*app.drag_clip, d.clip_edge, std::max(q, 0.0), app.project.bpm, app.project.sample_rate);
  });
}

void end_clip_drag(AppState& app) {
  const DragMode m = app.timeline_drag.mode;
  if (m != DragMode::MoveClip && m != DragMode::ResizeClipEdge) return;
  end_gesture(app, drag_key(app.timeline_drag));
  app.timeline_drag = DragState{};
  app.drag_clip.reset();
}

}  // namespace quivertane
