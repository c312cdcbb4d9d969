/*
 * Converts between the piano roll's pixels and its beats and keys, keeps the row count and the top
 * key within the 128 keys, and applies one frame's scroll or zoom to the stored scroll state. The
 * conversions read a RollView built for the frame, while roll_scroll_zoom works on the RollScroll
 * copy that AppState keeps.
 */
#include "pianoroll/roll_geometry.h"

#include <algorithm>
#include <cmath>

#include "model/numeric.h"

namespace quivertane {

int32_t roll_rows(float height) {
  const int32_t rows = saturating_cast<int32_t>(std::floor(height / ROLL_ROW_HEIGHT));
  return std::clamp(rows, int32_t{1}, ROLL_MAX_ROWS);
}

int32_t clamp_top_key(int32_t top_key, int32_t rows) {
  // The lower bound rows-1 keeps the bottom row, top_key-rows+1, at key 0 or above: with 20 rows,
  // a top key of 5 becomes 19. Clamping rows to 1..128 keeps that bound at most 127.
  return std::clamp(top_key, std::clamp(rows, int32_t{1}, ROLL_MAX_ROWS) - 1, int32_t{127});
}

float RollView::x_of_beat(Beat b) const {
  return static_cast<float>(b - scroll) * px_per_beat + grid_left();
}

Beat RollView::beat_at_x(float x) const {
  return static_cast<double>((x - grid_left()) / px_per_beat) + scroll;
}

float RollView::row_top(int32_t key) const {
  return top() + static_cast<float>(int64_t{top_key} - key) * ROLL_ROW_HEIGHT;
}

int32_t RollView::key_at_y(float y) const {
  const int32_t row = saturating_cast<int32_t>(std::floor((y - top()) / ROLL_ROW_HEIGHT));
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{top_key} - row, INT32_MIN, INT32_MAX));
}

RollScroll roll_scroll_zoom(RollScroll s, float zoom, std::optional<float> pointer_x, float grid_left,
                            float dx, float dy) {
  if (zoom != 1.0f) {
    if (!pointer_x) return s;
    const float old_zoom = s.px_per_beat;
    const float new_zoom = std::clamp(old_zoom * zoom, ROLL_MIN_ZOOM, ROLL_MAX_ZOOM);
    const float d = *pointer_x - grid_left;
    // Keeps the beat under the pointer in place: with d=90, zoom 90 going to 180, the scroll grows
    // by 1-0.5=0.5 beat. It never goes below 0.
    s.scroll = std::max(s.scroll + static_cast<double>(d / old_zoom) - static_cast<double>(d / new_zoom), 0.0);
    s.px_per_beat = new_zoom;
    return s;
  }
  s.scroll = std::max(s.scroll - static_cast<double>(dx / s.px_per_beat), 0.0);
  // Scrolling by rows moves in whole rows, rounded; top_key only saturates here and is not kept
  // within 0..127.
  const int64_t rows = saturating_cast<int64_t>(std::round(dy / ROLL_ROW_HEIGHT));
  s.top_key = static_cast<int32_t>(std::clamp<int64_t>(int64_t{s.top_key} + rows, INT32_MIN, INT32_MAX));
  return s;
}

}  // namespace quivertane
