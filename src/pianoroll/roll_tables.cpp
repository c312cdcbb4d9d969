#include "pianoroll/roll_tables.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quivertane {
namespace {

const std::vector<std::vector<int>> SCALE_INTERVALS{
    {}, {0, 2, 4, 5, 7, 9, 11}, {0, 2, 3, 5, 7, 8, 10}, {0, 2, 4, 7, 9}, {0, 3, 5, 7, 10}, {0, 3, 5, 6, 7, 10}};

constexpr int32_t FIRST_PAD = 36;
constexpr std::array<const char*, 24> STANDARD_PADS{
    "Kick",   "Rim",     "Snare",  "Clap",       "Tight snare", "Tom 1",   "Closed hat", "Tom 2",
    "Pedal hat", "Tom 3", "Open hat", "Tom 4",   "Tom 5",       "Crash 1", "Tom 6",      "Ride",
    "Crash 2", "Ride bell", "Shaker", "Crash 3", "Cowbell",     "Crash 4", "Shaker 2",   "Ride 2"};
constexpr std::array<const char*, 24> LATIN_PADS{
    "Conga low", "Conga mute", "Conga high",  "Conga slap", "Bongo low",  "Bongo high", "Timbale low", "Timbale high",
    "Paila",     "Cowbell",    "Guiro short", "Guiro long", "Claves",     "Maracas",    "Shaker",      "Tambourine",
    "Agogo high", "Agogo low", "Triangle",    "Cabasa",     "Woodblock",  "Hand clap",  "Long shaker", "Tumba"};

int pitch_class(int32_t key) { return static_cast<int>(((key % 12) + 12) % 12); }

}  // namespace

std::string key_label(int32_t key) {
  // Octaves in integer division, as the labels of keys 0..127 read.
  return std::string(NOTE_NAMES[pitch_class(key)]) + std::to_string(key / 12 - 1);
}

bool in_scale(int32_t key, uint8_t scale, uint8_t root) {
  if (scale >= SCALE_INTERVALS.size()) return false;
  const int interval = pitch_class(key - root);
  const std::vector<int>& s = SCALE_INTERVALS[scale];
  return std::find(s.begin(), s.end(), interval) != s.end();
}

std::string_view pad_name(InstrumentId instrument, int32_t key) {
  if (!is_drum_kit(instrument) || key < FIRST_PAD || key >= FIRST_PAD + 24) return {};
  const std::string_view kit = instrument_name(instrument);
  const size_t i = static_cast<size_t>(key - FIRST_PAD);
  if (kit.find("Latin") != std::string_view::npos) return LATIN_PADS[i];
  if (kit.find("Trap") != std::string_view::npos && key == 59) return "808 boom";
  if (kit.find("Reggaeton") != std::string_view::npos) {
    switch (key) {
      case 41: return "Conga 1";
      case 43: return "Conga 2";
      case 45: return "Conga 3";
      case 47: return "Conga 4";
      case 48: return "Conga 5";
      case 50: return "Conga 6";
      default: break;
    }
  }
  return STANDARD_PADS[i];
}

const char* grid_size_label(double beats) {
  for (const GridValue& v : GRID_SIZE_VALUES)
    if (std::abs(v.beats - beats) < 1e-9) return v.label;
  return "custom";
}

int32_t shown_velocity(float velocity) {
  const double v = std::round(static_cast<double>(velocity) * 127.0);
  if (!(v >= 1)) return 1;  // NaN too
  return v > 127 ? 127 : static_cast<int32_t>(v);
}

uint8_t note_alpha(float velocity) {
  const float a = 110.0f + 145.0f * velocity;
  if (!(a >= 0)) return 0;
  return static_cast<uint8_t>(std::min(a, 255.0f));
}

Rgba row_fill(int32_t key, uint8_t scale, uint8_t root) {
  using namespace roll_colors;
  const bool black = is_black_key(key);
  if (scale == 0) return black ? ROW_BLACK : ROW_WHITE;
  if (in_scale(key, scale, root)) return black ? ROW_IN_SCALE_BLACK : ROW_IN_SCALE_WHITE;
  return black ? ROW_OUT_OF_SCALE_BLACK : ROW_OUT_OF_SCALE_WHITE;
}

Rgba key_fill(int32_t key, bool held, uint8_t scale, uint8_t root) {
  using namespace roll_colors;
  if (held) return KEY_HELD;
  if (scale != 0 && in_scale(key, scale, root)) return KEY_IN_SCALE;
  return is_black_key(key) ? KEY_BLACK : KEY_WHITE;
}

}  // namespace quivertane
