#pragma once
// The timeline's geometry as plain arithmetic: pixel and beat mapping, rows, snapping, zoom
// and scroll, following the playhead, ruler marks, the clip hit tests, the waveform columns,
// the note preview and the clip an edge drag makes. No toolkit: the view paints these.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/gesture.h"
#include "arrangement/drop_target.h"
#include "model/numeric.h"
#include "model/project.h"
#include "platform/rect.h"

namespace quivertane {

inline constexpr float HEADER_WIDTH = 250;
inline constexpr float LOOP_BAR_HEIGHT = 16;
inline constexpr float RULER_BOTTOM = 46;  // the ruler runs from 16 to 46; the lanes start at 46
inline constexpr float ROW_HEIGHT = TRACK_ROW_HEIGHT;
inline constexpr float CLIP_BODY_HEIGHT = 74;
inline constexpr float AUTOMATION_STRIP_HEIGHT = 38;
inline constexpr float MIN_PX_PER_BEAT = 6;
inline constexpr float MAX_PX_PER_BEAT = 240;
// The pointer within this many points of the playhead grabs it in the lanes (9 in the ruler).
inline constexpr float PLAYHEAD_GRAB_LANES = 5;
inline constexpr float PLAYHEAD_GRAB_RULER = 9;

// The view values every mapping needs.
struct TimelineView {
  float lanes_left = 0;
  float lanes_top = 0;
  Beat scroll = 0;         // beat at the lanes' left edge
  float px_per_beat = 36;
  float vscroll = 0;       // pixels of row 0 above the lanes top
};

// The rectangles of one frame of the view occupying `r`.
struct TimelineRects {
  Rect view, lanes, ruler, loop_bar, headers;
};
TimelineRects timeline_rects(const Rect& r);

// Beat under x: the offset in 32 bits, widened before the scroll is added.
Beat beat_at_x(const TimelineView& v, float x);
// x of a beat: the beat difference narrowed to 32 bits before the multiplication.
float x_of_beat(const TimelineView& v, Beat b);
float row_top(const TimelineView& v, size_t row);
// floor((y - lanes top + vscroll) / 112), saturating; not a number gives 0.
int64_t row_index(const TimelineView& v, float y);
// The track whose clip body (the upper 74 points of its row) holds y.
std::optional<size_t> clip_body_row(const TimelineView& v, float y, size_t track_count);

// The scroll thumb beside the rows, from the top of the lanes: its length is the visible share
// of the rows but at least 24 points, and it travels the lanes' height less its own length, so
// at every offset it lies wholly within the lanes. None when everything fits.
struct ThumbSpan {
  float top, bottom;
};
std::optional<ThumbSpan> scroll_thumb(float content_height, float visible_height, float vscroll);

// 0.25 beat from 64 px per beat, 0.5 from 28, else 1.
Beat timeline_snap_step(float px_per_beat);

// The wheel's effect on the view: a zoom factor other than 1 zooms about the pointer,
// otherwise the deltas scroll (the vertical offset kept within the rows).
struct WheelInput {
  float zoom = 1;        // exactly 1: no zoom this frame
  float dx = 0, dy = 0;  // smoothed scroll in points
  std::optional<float> pointer_x;
};
void apply_wheel(TimelineView& v, const WheelInput& in, size_t track_count, float visible_lanes_height);

// While playing, a playhead outside [scroll, scroll + visible beats] makes the view jump to it.
Beat follow_playhead(Beat scroll, Beat playhead, Beat visible_beats, bool playing);

// One whole beat on the ruler: bars get a lane line, a tick and a number; other beats (only
// from 18 px per beat) a lighter line and a short tick.
struct RulerMark {
  float x = 0;
  bool bar = false;
  uint64_t bar_number = 0;  // 1-based, bars only
};
std::vector<RulerMark> ruler_marks(const TimelineView& v, float right_edge);

struct ClipRef {
  size_t track = 0, clip = 0;
  bool operator==(const ClipRef&) const = default;
};
struct ClipEdgeRef {
  size_t track = 0, clip = 0;
  ClipEdge edge = ClipEdge::Right;
  bool operator==(const ClipEdgeRef&) const = default;
};
// The first clip of the row under `p` whose span holds the beat under it.
std::optional<ClipRef> hit_clip(const Project& project, const TimelineView& v, Point p);
// The edge of that clip under `p`: zones of min(width / 3, 7) points inside each end.
std::optional<ClipEdgeRef> hit_clip_edge(const Project& project, const TimelineView& v, Point p);

// One 2-point column of an audio clip's waveform: a vertical line from y0 to y1 at x.
struct WaveColumn {
  float x = 0, y0 = 0, y1 = 0;
};
// The columns of `clip` (audio) on the row at `top`, between the visible left and right
// edges; at most 95 samples are read per column. A column of nothing but NaN draws nothing.
void waveform_columns(const Clip& clip, const TimelineView& v, float top, float right_edge, double bpm,
                      float sample_rate, std::vector<WaveColumn>& out);

// The small note rectangles of a MIDI clip's preview on the row at `top`.
void note_preview_rects(const Clip& clip, const TimelineView& v, float top, std::vector<Rect>& out);

// The playhead's position bubble: its left edge, flipped left near the view's right edge.
float bubble_left(float playhead_x, float right_edge);

}  // namespace quivertane
