/*
 * Computes the roll's key labels, scale membership, pad names, grid labels and the colours chosen
 * by key, scale and velocity; in_scale feeds both row_fill and key_fill.
 */
#include "pianoroll/roll_tables.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quivertane {
namespace {

// Rows follow SCALE_NAMES by index and list semitones above the root; row 0 is empty, so the
// chromatic choice matches no key.
const std::vector<std::vector<int>> SCALE_INTERVALS{
    {}, {0, 2, 4, 5, 7, 9, 11}, {0, 2, 3, 5, 7, 8, 10}, {0, 2, 4, 7, 9}, {0, 3, 5, 7, 10}, {0, 3, 5, 6, 7, 10}};

}  // namespace

std::string key_label(int32_t key) {
  // Octaves in integer division, as the labels of keys 0..127 read.
  return std::string(NOTE_NAMES[pitch_class(key)]) + std::to_string(key / 12 - 1);
}

bool in_scale(int32_t key, uint8_t scale, uint8_t root) {
  if (scale >= SCALE_INTERVALS.size()) return false;
  // Measured from the root: key 62 with root 2 gives interval 0, which every non-empty row holds.
  const int interval = pitch_class(key - root);
  const std::vector<int>& s = SCALE_INTERVALS[scale];
  return std::find(s.begin(), s.end(), interval) != s.end();
}

std::string_view pad_name(InstrumentId instrument, int32_t key) {
  // Keys outside the pad range give an empty view without asking the instrument.
  if (key < FIRST_PAD_KEY || key >= FIRST_PAD_KEY + PAD_COUNT) return {};
  return drum_pad_name(instrument, key - FIRST_PAD_KEY);
}

const char* grid_size_label(double beats) {
  for (const GridValue& v : GRID_SIZE_VALUES)
    if (std::abs(v.beats - beats) < 1e-9) return v.label;
  return "custom";
}

int32_t shown_velocity(float velocity) {
  // For example, 0.5 gives 63.5, which rounds to 64.
  const double v = std::round(static_cast<double>(velocity) * 127.0);
  if (!(v >= 1)) return 1;  // NaN too
  return v > 127 ? 127 : static_cast<int32_t>(v);
}

uint8_t note_alpha(float velocity) {
  const float a = 110.0f + 145.0f * velocity;
  // Velocity 0 gives 110 and velocity 1 gives 255; negative or NaN results give 0.
  if (!(a >= 0)) return 0;
  return static_cast<uint8_t>(std::min(a, 255.0f));
}

Rgba row_fill(int32_t key, uint8_t scale, uint8_t root) {
  using namespace roll_colors;
  const bool black = is_black_key(key);
  // With no scale, rows fall back to plain black and white.
  if (scale == 0) return black ? ROW_BLACK : ROW_WHITE;
  if (in_scale(key, scale, root)) return black ? ROW_IN_SCALE_BLACK : ROW_IN_SCALE_WHITE;
  return black ? ROW_OUT_OF_SCALE_BLACK : ROW_OUT_OF_SCALE_WHITE;
}

Rgba key_fill(int32_t key, bool held, uint8_t scale, uint8_t root) {
  using namespace roll_colors;
  // A held key shows as held whatever the scale.
  if (held) return KEY_HELD;
  if (scale != 0 && in_scale(key, scale, root)) return KEY_IN_SCALE;
  return is_black_key(key) ? KEY_BLACK : KEY_WHITE;
}

}  // namespace quivertane
