#pragma once
// The roll's fixed tables: note names, scales, drum pad names, the grid and size values, and
// the colours that depend on a row, a note or a velocity.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "widgets/colors.h"
#include "keyboard/keyboard_layout.h"  // is_black_key
#include "model/drum_pads.h"
#include "model/instruments.h"
#include "model/pitch.h"  // NOTE_NAMES

namespace quivertane {

inline constexpr std::array<const char*, 6> SCALE_NAMES{"All (Chromatic)",  "Major", "Minor", "Pentatonic Major",
                                                        "Pentatonic Minor", "Blues"};

// Note name and octave: 60 reads "C4", 0 reads "C-1".
std::string key_label(int32_t key);
// Whether (key - root) mod 12 is one of the scale's intervals; scale 0 (and unknown ones) hold none.
bool in_scale(int32_t key, uint8_t scale, uint8_t root);

// The pad name of `key` on a drum-kit track of `instrument`, empty when it has none; a
// drum kit names keys 36..59 only.
std::string_view pad_name(InstrumentId instrument, int32_t key);

// The six note values of the "Grid" and "Size" drop-downs.
struct GridValue {
  const char* label;
  double beats;
};
inline constexpr std::array<GridValue, 6> GRID_SIZE_VALUES{
    {{"1/32", 0.125}, {"1/16", 0.25}, {"1/8", 0.5}, {"1/4", 1}, {"1/2", 2}, {"1", 4}}};
// The label of the value within 1e-9 of `beats`, else "custom".
const char* grid_size_label(double beats);

// Velocity as shown: clamp(round(v x 127), 1, 127).
int32_t shown_velocity(float velocity);
// An unselected note's opacity: trunc(clamp(110 + 145 v, 0, 255)).
uint8_t note_alpha(float velocity);

// Row fill by key and scale; the key column's key colour (held keys first).
Rgba row_fill(int32_t key, uint8_t scale, uint8_t root);
Rgba key_fill(int32_t key, bool held, uint8_t scale, uint8_t root);

}  // namespace quivertane
