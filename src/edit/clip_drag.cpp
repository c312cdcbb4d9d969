/*
 * Turns timeline pointer drags into clip edits through the shared gesture record. A begin function
 * checks that the clip exists, opens a ClipMoveDrag or ClipEdgeDrag with its undo snapshot, and
 * selects the clip. Each frame, drag_clip_frame finds that open gesture, rewrites the clip and
 * publishes. An edge drag keeps a clone taken at its begin and rebuilds from that clone every
 * frame.
 */
#include "edit/clip_drag.h"

#include <algorithm>
#include <utility>

#include "edit/command.h"
#include "edit/clip_ops.h"
#include "edit/gesture.h"
#include "model/numeric.h"

namespace quivertane {

// Works on a clone, so the original is never touched. For a left edge moved later, the clone is
// cut d beats in and the right piece is kept. A left edge moved earlier only grows a MIDI clip:
// the start moves back (never before 0) and the notes shift later by the same amount, so each note
// keeps its absolute beat. For example, start 4, span 4, q 2 gives start 2, length 6, and a note
// at 0 moves to 2. The 0.0005 margins keep jitter from cutting or growing.
Clip rebuild_clip_edge(const Clip& original, ClipEdge edge, Beat q, double bpm, float sample_rate) {
  Clip k = clone_clip(original);
  const Beat span = clip_span(k, bpm, sample_rate);
  if (edge == ClipEdge::Left) {
    const Beat ns = std::min(q, k.start + span - 0.25);
    const Beat d = ns - k.start;
    if (d > 0.0005) {
      auto parts = divide_clip(k, d, bpm, sample_rate);
      // A refused cut leaves the clone as the original clip.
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
  // The right edge is kept at least 0.25 beat from the start. A shorter length cuts and keeps the
  // left piece; a longer one only lengthens a MIDI clip.
  const Beat len = std::max(q - k.start, 0.25);
  if (len < span - 0.0005) {
    auto parts = divide_clip(k, len, bpm, sample_rate);
    return parts ? std::move(parts->first) : k;
  }
  if (len > span + 0.0005 && k.is_midi()) k.length = len;
  return k;
}

void begin_clip_move(AppState& app, size_t track, size_t clip, Beat grab_offset) {
  if (!clip_at(app.project, track, clip)) return;
  begin_gesture(app, ClipMoveDrag{track, clip, grab_offset}, GestureUndo::Now);
  select_clip(app, track, clip);
}

void begin_clip_edge_drag(AppState& app, size_t track, size_t clip, ClipEdge edge) {
  const Clip* c = clip_at(app.project, track, clip);
  if (!c) return;
  ClipEdgeDrag d{track, clip, edge, clone_clip(*c)};
  begin_gesture(app, std::move(d), GestureUndo::Now);
  select_clip(app, track, clip);
}

void begin_pen_clip(AppState& app, size_t track, Beat start, Beat length) {
  if (!create_clip(app, track, start, length)) return;
  // add_midi_clip appended and selected the new clip, so it is last, and that command already
  // pushed the undo step, hence Taken.
  const size_t index = app.project.tracks[track].clips.size() - 1;
  ClipEdgeDrag d{track, index, ClipEdge::Right, clone_clip(app.project.tracks[track].clips[index])};
  begin_gesture(app, std::move(d), GestureUndo::Taken);
}

void drag_clip_frame(AppState& app, Beat b, Beat snap_step) {
  if (const ClipMoveDrag* d = current_gesture<ClipMoveDrag>(app)) {
    Clip* c = clip_at(app.project, d->track_index, d->clip_index);
    if (!c) return;
    c->start = std::max(snap_beat(b - d->grab_offset, snap_step), 0.0);
    publish_project(app);
  } else if (const ClipEdgeDrag* e = current_gesture<ClipEdgeDrag>(app)) {
    Clip* c = clip_at(app.project, e->track_index, e->clip_index);
    if (!c) return;
    const Beat q = std::max(snap_beat(b, snap_step), 0.0);
    *c = rebuild_clip_edge(e->original, e->clip_edge, q, app.project.bpm, app.project.sample_rate);
    publish_project(app);
  }
}

void end_clip_drag(AppState& app) {
  // Each call ends only a gesture of its own kind, so any other open gesture survives.
  end_gesture<ClipMoveDrag>(app);
  end_gesture<ClipEdgeDrag>(app);
}

}  // namespace quivertane
