#pragma once
// Where things are in the piano roll: rows of keys (highest at the top) against clip-relative
// beats, and the scroll and zoom that move them. Pure arithmetic, no drawing.
#include <cstdint>
#include <optional>

#include "model/project.h"
#include "platform/rect.h"

namespace quivertane {

inline constexpr float ROLL_MARGIN = 14;
inline constexpr float KEY_COLUMN_WIDTH = 62;
inline constexpr float ROLL_BLACK_KEY_WIDTH = 42.16f;
inline constexpr float ROLL_ROW_HEIGHT = 15;
inline constexpr float ROLL_MIN_ZOOM = 20;
inline constexpr float ROLL_MAX_ZOOM = 400;
inline constexpr int32_t ROLL_MAX_ROWS = 128;  // one per key: never more

// Rows a grid of `height` px holds: floor(height / 15), at least 1 and at most 128.
int32_t roll_rows(float height);

// The top key kept so the bottom row is at least key 0 and the top row at most 127.
int32_t clamp_top_key(int32_t top_key, int32_t rows);

// Keys from just above `below` up to `top`, both as keys (so possibly past 0..127).
struct KeyBand {
  int32_t below, top;
  bool contains(int32_t key) const { return key <= top && key > below; }
};

// One frame's placement of the roll in the rectangle R it was given.
struct RollView {
  Rect region;  // R
  Beat scroll = 0;
  float px_per_beat = 90;
  int32_t top_key = 72;

  float grid_left() const { return region.min_x + ROLL_MARGIN + KEY_COLUMN_WIDTH; }
  float top() const { return region.min_y; }
  int32_t rows() const { return roll_rows(region.max_y - region.min_y); }
  Rect grid() const { return {grid_left(), region.min_y, region.max_x, region.max_y}; }
  Rect key_column() const { return {region.min_x + ROLL_MARGIN, region.min_y, grid_left(), region.max_y}; }

  // (b - scroll) in 64 bits, narrowed to 32, then scaled.
  float x_of_beat(Beat b) const;
  // (x - L) / zoom in 32 bits, widened, plus the scroll.
  Beat beat_at_x(float x) const;
  float row_top(int32_t key) const;
  // top_key - floor((y - T) / 15), saturating (NaN counts as 0); callers clamp to 0..127.
  int32_t key_at_y(float y) const;
  // The keys of the visible rows; loops over many notes take it once.
  KeyBand visible_keys() const { return {top_key - rows(), top_key}; }
  // Whether `key` is one of the visible rows.
  bool key_visible(int32_t key) const { return visible_keys().contains(key); }
};

// The roll's scroll and zoom, as AppState keeps them.
struct RollScroll {
  Beat scroll = 0;
  float px_per_beat = 90;
  int32_t top_key = 72;
  bool operator==(const RollScroll&) const = default;
};

// One frame of scrolling and zooming while the pointer hovers the grid: a zoom factor other
// than 1 zooms about the pointer (nothing without a position), otherwise the scroll delta
// scrolls (positive dy shows higher keys).
RollScroll roll_scroll_zoom(RollScroll s, float zoom, std::optional<float> pointer_x, float grid_left,
                            float dx, float dy);

}  // namespace quivertane
