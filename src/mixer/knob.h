#pragma once
// The rotary knob of the effects panel as numbers: its range and scale, the vertical drag,
// the position on the arc, the value text and the arc's points. effects_panel_ui.cpp paints it.
#include <array>
#include <string>

#include "platform/rect.h"

namespace quivertane {

// How a knob's value reads.
enum class KnobText {
  SignedDb,   // "+0.0 dB"
  WholeDb,    // "-18 dB"
  OneDb,      // "12.5 dB"
  Ratio,      // "3.0:1"
  Ms,         // "350 ms"
  Percent,    // "25%" of the value x 100
  Frequency,  // "200 Hz" below 1 kHz, "1.0 kHz" from there on
};

struct KnobSpec {
  const char* label = "";
  float lo = 0, hi = 1, reset = 0;
  bool logarithmic = false;  // dragged and placed on ln(value)
  KnobText text = KnobText::Percent;
};

// -15..15 dB, reset 0, "+0.0 dB".
KnobSpec gain_knob(const char* label);
// Given range and reset, "350 ms".
KnobSpec range_knob(const char* label, float lo, float hi, float reset);
// 0..hi, "25%".
KnobSpec percent_knob(const char* label, float hi, float reset);

// The knobs of each section, left to right.
extern const std::array<KnobSpec, 4> EQUALIZER_KNOBS;   // Low, Mid, Mid freq, High
extern const std::array<KnobSpec, 5> COMPRESSOR_KNOBS;  // Thresh, Ratio, Attack, Release, Makeup
extern const std::array<KnobSpec, 3> REVERB_KNOBS;      // Mix, Size, Damp
extern const std::array<KnobSpec, 3> DELAY_KNOBS;       // Time, Feedback, Mix

inline constexpr float KNOB_WIDTH = 50, KNOB_HEIGHT = 74;
inline constexpr float KNOB_DRAG_SPAN = 160;  // pixels of vertical drag over the whole range
inline constexpr float KNOB_START_ANGLE = 2.3561945f;  // 135 degrees: lower left
inline constexpr float KNOB_SWEEP = 4.712389f;          // 270 degrees, clockwise through the top

// A knob's value after a frame: dragged by dy pixels (down positive; clamped to the range),
// then reset by a double-click. Answers whether the value changed (NaN always counts).
bool knob_update(const KnobSpec& k, float& value, float dy, bool double_clicked);
// The knob's place in its range, 0..1 (on ln(value) for the logarithmic knob).
float knob_fraction(const KnobSpec& k, float value);
// The value text under the knob.
std::string knob_value_text(const KnobSpec& k, float value);

// 33 points of an arc from `start` to `end` (radians, screen coordinates, y down).
std::array<Point, 33> knob_arc_points(float start, float end, Point centre, float radius);

}  // namespace quivertane
