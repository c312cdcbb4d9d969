#pragma once
// The pads of the drum kits: on a kit the key chooses one of 24 pads instead of a pitch. Their
// numbers by name, the keys that play them and the names the piano roll shows.
#include <cstdint>
#include <string_view>

#include "model/instruments.h"

namespace quivertane {

inline constexpr int PAD_COUNT = 24;
// Keys FIRST_PAD_KEY .. FIRST_PAD_KEY + 23 play pads 0..23; other keys wrap around.
inline constexpr int FIRST_PAD_KEY = 36;

namespace pads {
// The standard set of the Drum Kit and the 808 Kit; the Trap and Reggaeton kits give some of
// these pads sounds of their own.
inline constexpr int KICK = 0;
inline constexpr int RIM = 1;
inline constexpr int SNARE = 2;
inline constexpr int CLAP = 3;
inline constexpr int TIGHT_SNARE = 4;
inline constexpr int TOM_1 = 5;
inline constexpr int CLOSED_HAT = 6;
inline constexpr int TOM_2 = 7;
inline constexpr int PEDAL_HAT = 8;
inline constexpr int TOM_3 = 9;
inline constexpr int OPEN_HAT = 10;
inline constexpr int TOM_4 = 11;
inline constexpr int TOM_5 = 12;
inline constexpr int CRASH_1 = 13;
inline constexpr int TOM_6 = 14;
inline constexpr int RIDE = 15;
inline constexpr int CRASH_2 = 16;
inline constexpr int RIDE_BELL = 17;
inline constexpr int SHAKER = 18;
inline constexpr int CRASH_3 = 19;
inline constexpr int COWBELL = 20;
inline constexpr int CRASH_4 = 21;
inline constexpr int SHAKER_2 = 22;
inline constexpr int RIDE_2 = 23;  // the Trap Kit's 808 boom

// The Latin Percussion set.
inline constexpr int CONGA_LOW = 0;
inline constexpr int CONGA_MUTE = 1;
inline constexpr int CONGA_HIGH = 2;
inline constexpr int CONGA_SLAP = 3;
inline constexpr int BONGO_LOW = 4;
inline constexpr int BONGO_HIGH = 5;
inline constexpr int TIMBALE_LOW = 6;
inline constexpr int TIMBALE_HIGH = 7;
inline constexpr int PAILA = 8;
inline constexpr int LATIN_COWBELL = 9;
inline constexpr int GUIRO_SHORT = 10;
inline constexpr int GUIRO_LONG = 11;
inline constexpr int CLAVES = 12;
inline constexpr int MARACAS = 13;
inline constexpr int LATIN_SHAKER = 14;
inline constexpr int TAMBOURINE = 15;
inline constexpr int AGOGO_HIGH = 16;
inline constexpr int AGOGO_LOW = 17;
inline constexpr int TRIANGLE = 18;
inline constexpr int CABASA = 19;
inline constexpr int WOODBLOCK = 20;
inline constexpr int HAND_CLAP = 21;
inline constexpr int LONG_SHAKER = 22;
inline constexpr int TUMBA = 23;
}  // namespace pads

// The pad a kit plays for a key: (key - 36) mod 24, non-negative.
int drum_pad(uint8_t key);
// The name of pad 0..23 on one of the five kits, empty for another instrument or pad.
std::string_view drum_pad_name(InstrumentId kit, int pad);

}  // namespace quivertane
