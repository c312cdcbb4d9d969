#pragma once
// The volume automation strip at the bottom of each track row, as arithmetic: value and height,
// the magnet, which point the pointer hits and where a dragged point may go.
#include <cstddef>
#include <optional>
#include <vector>

#include "model/project.h"

namespace quivertane {

inline constexpr float AUTOMATION_STRIP_TOP = 74;     // below the clip body of the row
inline constexpr float AUTOMATION_STRIP_HEIGHT_PX = 38;
inline constexpr float AUTOMATION_VALUE_INSET = 9;    // values 0..1 span the strip minus this on each side
inline constexpr float AUTOMATION_HIT_RADIUS = 9;
inline constexpr float AUTOMATION_MAGNET = 0.03f;

// One row's strip: its top edge and the value area inside it.
struct AutomationStrip {
  float top = 0;
  float bottom() const { return top + AUTOMATION_STRIP_HEIGHT_PX; }
  float value_top() const { return top + AUTOMATION_VALUE_INSET; }
  float value_bottom() const { return bottom() - AUTOMATION_VALUE_INSET; }
};
inline AutomationStrip automation_strip(float row_top) { return {row_top + AUTOMATION_STRIP_TOP}; }

// Where beats sit on the strip: the lanes' left edge shows beat `scroll`.
struct AutomationAxis {
  float lanes_left = 0;
  Beat scroll = 0;
  float px_per_beat = 36;
  float x_of(Beat b) const { return lanes_left + static_cast<float>(b - scroll) * px_per_beat; }
  // The offset in 32 bits, widened before the scroll is added, as the timeline maps it.
  Beat beat_at(float x) const { return static_cast<Beat>((x - lanes_left) / px_per_beat) + scroll; }
};

float automation_y_of_value(const AutomationStrip& s, float v);
float automation_value_at_y(const AutomationStrip& s, float y);

// Unless Alt is held, a value strictly within 0.03 of 0, 0.5 or 1 becomes that value.
float automation_magnet(float v, bool alt);

// The point drawn within 9 px of the pointer, the nearest; a tie goes to the lower index.
std::optional<size_t> hit_automation_point(const std::vector<AutomationPoint>& points, const AutomationStrip& s,
                                           const AutomationAxis& axis, float x, float y);

}  // namespace quivertane
