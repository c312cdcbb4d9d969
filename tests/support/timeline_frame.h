#pragma once
// Frame tests of the timeline's widgets: the whole window's fixture with the timeline's
// coordinates (beats, rows, the loop bar, the automation strips) and a pointer drag.
#include "arrangement/timeline_geometry.h"
#include "support/window_frames.h"

namespace quivertane::test {

struct TimelineFrameTest : WindowFrames {
  // Press at `from`, move through `to` in steps, release there.
  void drag(float x0, float y0, float x1, float y1) {
    pointer(x0, y0, false);
    pointer(x0, y0, true);
    for (int i = 1; i <= 4; ++i) pointer(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4, true);
    pointer(x1, y1, false);
  }
  float x(Beat b) const { return x_of_beat(view(), b); }
  // A point in the clip body of track `t`, 40 points below its row top.
  float row_y(size_t t) const { return row_top(view(), t) + 40; }
  float ruler_y() const { return app->lane_origin.min_y - 16; }
  float loop_bar_y() const { return app->timeline_rect.min_y + 8; }
  // The height of value `v` on track `t`'s automation strip (value area 83..103 below the row top).
  float strip_y(size_t t, float v) const { return row_top(view(), t) + 103 - 20 * v; }
  const Clip& clip(size_t t, size_t c) const { return app->project.tracks[t].clips[c]; }
};

}  // namespace quivertane::test
