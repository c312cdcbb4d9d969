#pragma once
// The timeline's clip gestures (edit/gesture.h): a drag takes one undo snapshot when it
// begins and publishes every frame it changes the clip; creating a clip is one step. A drag
// whose project was changed by anything else since it began (an assistant edit, undo, a
// delete) ends itself untouched instead of editing indices that may now name another clip.
// GUI thread only.
#include <cstddef>

#include "state/app_state.h"

namespace quivertane {

// Begins moving clip (track, clip); `grab_offset` is the pointer's beat minus the clip start.
void begin_clip_move(AppState& app, size_t track, size_t clip, Beat grab_offset);
// Begins dragging an edge of clip (track, clip), keeping a copy to rebuild it from.
void begin_clip_edge_drag(AppState& app, size_t track, size_t clip, ClipEdge edge);
// The pen on an empty instrument lane: a new clip whose right edge the drag then pulls.
void begin_pen_clip(AppState& app, size_t track, Beat start, Beat length);

// One frame of the clip drag in progress, with the pointer at beat `b`: a move puts the clip's
// start at the snapped beat of b less its grab offset (never before 0), an edge drag rebuilds
// the clip with its edge at the snapped beat of b. `snap_step` 0 (Alt held) snaps nothing.
void drag_clip_frame(AppState& app, Beat b, Beat snap_step);
// The pointer let go: the clip drag ends (nothing is pushed or published).
void end_clip_drag(AppState& app);

// The clip an edge drag shows when its pointer stands at snapped beat `q`: rebuilt from the
// clip as it was when the drag began, so nothing accumulates between frames. A cut the clip
// refuses gives the clip as it was before the drag.
Clip rebuild_clip_edge(const Clip& original, ClipEdge edge, Beat q, double bpm, float sample_rate);

}  // namespace quivertane
