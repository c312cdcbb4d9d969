/*
 * Holds the knob tables of the four effect sections and the arithmetic behind each knob. Each
 * function first maps a value onto the knob's axis: ln(value) for a logarithmic knob, the value
 * itself otherwise. knob_update moves along that axis by drag distance and double-click, then maps
 * the result back. knob_fraction places the value on the axis for the arc, and knob_arc_points
 * samples that arc. knob_value_text formats the number according to the knob's KnobText.
 */
#include "mixer/knob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quivertane {

KnobSpec gain_knob(const char* label) { return {label, -15, 15, 0, false, KnobText::SignedDb}; }
KnobSpec range_knob(const char* label, float lo, float hi, float reset) {
  return {label, lo, hi, reset, false, KnobText::Ms};
}
KnobSpec percent_knob(const char* label, float hi, float reset) {
  return {label, 0, hi, reset, false, KnobText::Percent};
}

// Mid freq is the only logarithmic knob: 200..5000 Hz, reset 1000.
const std::array<KnobSpec, 4> EQUALIZER_KNOBS{
    gain_knob("Low"), gain_knob("Mid"), KnobSpec{"Mid freq", 200, 5000, 1000, true, KnobText::Frequency},
    gain_knob("High")};
const std::array<KnobSpec, 5> COMPRESSOR_KNOBS{
    KnobSpec{"Thresh", -60, 0, -18, false, KnobText::WholeDb}, KnobSpec{"Ratio", 1, 20, 3, false, KnobText::Ratio},
    range_knob("Attack", 1, 100, 10), range_knob("Release", 20, 1000, 120),
    KnobSpec{"Makeup", 0, 24, 0, false, KnobText::OneDb}};
const std::array<KnobSpec, 3> REVERB_KNOBS{percent_knob("Mix", 1, 0.25f), percent_knob("Size", 1, 0.5f),
                                           percent_knob("Damp", 1, 0.5f)};
const std::array<KnobSpec, 3> DELAY_KNOBS{range_knob("Time", 20, 1000, 350), percent_knob("Feedback", 0.9f, 0.35f),
                                          percent_knob("Mix", 1, 0.25f)};

namespace {
// The knob works on ln(value) when it is logarithmic: the range and reset there, in 32 bits.
struct Axis {
  float lo, hi, reset;
};
Axis axis_of(const KnobSpec& k) {
  if (!k.logarithmic) return {k.lo, k.hi, k.reset};
  return {std::log(k.lo), std::log(k.hi), std::log(k.reset)};
}
float to_axis(const KnobSpec& k, float v) { return k.logarithmic ? std::log(v) : v; }
float from_axis(const KnobSpec& k, float l) { return k.logarithmic ? std::exp(l) : l; }
bool differs(float a, float b) { return !(a == b); }  // a NaN differs from everything
}  // namespace

bool knob_update(const KnobSpec& k, float& value, float dy, bool double_clicked) {
  const Axis a = axis_of(k);
  float l = to_axis(k, value);
  bool changed = false;
  if (dy != 0) {
    // A downward drag (positive dy) lowers the value; 160 px spans the whole axis. Example: a gain
    // knob spans 30 dB, so dy = 16 moves it 16 / 160 × 30 = 3 dB down.
    const float moved = std::clamp(l - dy / KNOB_DRAG_SPAN * (a.hi - a.lo), a.lo, a.hi);
    if (differs(moved, l)) {
      l = moved;
      changed = true;
    }
  }
  // The reset comes after the drag, so a double-click wins over a drag in the same frame.
  if (double_clicked && differs(l, a.reset)) {
    l = a.reset;
    changed = true;
  }
  // The value is written back only on a change, so an untouched value never passes through log and
  // exp.
  if (changed) value = from_axis(k, l);
  return changed;
}

float knob_fraction(const KnobSpec& k, float value) {
  const Axis a = axis_of(k);
  // Example: Mid freq at 1000 Hz gives ln(1000/200) / ln(5000/200) = ln 5 / ln 25 = 0.5, the top
  // of the arc.
  const float f = (to_axis(k, value) - a.lo) / (a.hi - a.lo);
  return std::clamp(f, 0.0f, 1.0f);
}

std::string knob_value_text(const KnobSpec& k, float v) {
  char buf[32];
  const double d = v;
  switch (k.text) {
    case KnobText::SignedDb: std::snprintf(buf, sizeof buf, "%+.1f dB", d); break;
    case KnobText::WholeDb: std::snprintf(buf, sizeof buf, "%.0f dB", d); break;
    case KnobText::OneDb: std::snprintf(buf, sizeof buf, "%.1f dB", d); break;
    case KnobText::Ratio: std::snprintf(buf, sizeof buf, "%.1f:1", d); break;
    case KnobText::Ms: std::snprintf(buf, sizeof buf, "%.0f ms", d); break;
    // The stored value is a fraction: 0.35 reads "35%".
    case KnobText::Percent: std::snprintf(buf, sizeof buf, "%.0f%%", static_cast<double>(v * 100.0f)); break;
    case KnobText::Frequency:
      if (v < 1000.0f)
        std::snprintf(buf, sizeof buf, "%.0f Hz", d);
      else
        std::snprintf(buf, sizeof buf, "%.1f kHz", static_cast<double>(v / 1000.0f));
      break;
  }
  return buf;
}

std::array<Point, 33> knob_arc_points(float start, float end, Point c, float r) {
  std::array<Point, 33> points;
  for (size_t i = 0; i < points.size(); ++i) {
    // Point i sits i/32 of the way from start to end, so points 0 and 32 are the arc's two ends.
    const float theta = static_cast<float>(i) * (end - start) * (1.0f / 32.0f) + start;
    points[i] = {c.x + r * std::cos(theta), c.y + r * std::sin(theta)};
  }
  return points;
}

}  // namespace quivertane
