#pragma once
// The fixed catalogue of the 33 built-in instruments. Names are identities: project files,
// the favourites file and MCP clients refer to instruments by name.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quivertane {

using InstrumentId = uint8_t;
using InstrumentCategory = uint8_t;

inline constexpr InstrumentId AUDIO_TRACK = 255;
inline constexpr int INSTRUMENT_COUNT = 33;
inline constexpr int CATEGORY_COUNT = 9;

// The catalogue's ids by name. The values are the catalogue's order, which the project file, the
// favourites file and every per-instrument table follow: they never change.
namespace instruments {
inline constexpr InstrumentId GRAND_PIANO = 0;
inline constexpr InstrumentId ELECTRIC_PIANO = 1;
inline constexpr InstrumentId DRAWBAR_ORGAN = 2;
inline constexpr InstrumentId SYNTH_LEAD = 3;
inline constexpr InstrumentId SYNTH_BASS = 4;
inline constexpr InstrumentId PLUCK = 5;
inline constexpr InstrumentId STRINGS_PAD = 6;
inline constexpr InstrumentId BELL = 7;
inline constexpr InstrumentId CLAVINET = 8;
inline constexpr InstrumentId HARPSICHORD = 9;
inline constexpr InstrumentId CHURCH_ORGAN = 10;
inline constexpr InstrumentId SQUARE_LEAD = 11;
inline constexpr InstrumentId SUPER_SAW = 12;
inline constexpr InstrumentId SUB_BASS = 13;
inline constexpr InstrumentId ACID_BASS = 14;
inline constexpr InstrumentId NYLON_GUITAR = 15;
inline constexpr InstrumentId HARP = 16;
inline constexpr InstrumentId WARM_PAD = 17;
inline constexpr InstrumentId CHOIR_AHH = 18;
inline constexpr InstrumentId MARIMBA = 19;
inline constexpr InstrumentId MUSIC_BOX = 20;
inline constexpr InstrumentId VIBRAPHONE = 21;
inline constexpr InstrumentId BRASS_SECTION = 22;
inline constexpr InstrumentId FLUTE = 23;
inline constexpr InstrumentId DRUM_KIT = 24;
inline constexpr InstrumentId KIT_808 = 25;
inline constexpr InstrumentId BASS_808 = 26;
inline constexpr InstrumentId FINGERED_BASS = 27;
inline constexpr InstrumentId ELECTRIC_GUITAR = 28;
inline constexpr InstrumentId SYNTH_PLUCK = 29;
inline constexpr InstrumentId TRAP_KIT = 30;
inline constexpr InstrumentId REGGAETON_KIT = 31;
inline constexpr InstrumentId LATIN_PERCUSSION = 32;
}  // namespace instruments

// The categories by name, in the order the browser lists them.
namespace categories {
inline constexpr InstrumentCategory KEYS = 0;
inline constexpr InstrumentCategory ORGANS = 1;
inline constexpr InstrumentCategory LEADS = 2;
inline constexpr InstrumentCategory BASSES = 3;
inline constexpr InstrumentCategory PLUCKED = 4;
inline constexpr InstrumentCategory PADS_AND_STRINGS = 5;
inline constexpr InstrumentCategory MALLETS_AND_BELLS = 6;
inline constexpr InstrumentCategory BRASS_AND_WINDS = 7;
inline constexpr InstrumentCategory DRUMS_AND_PERCUSSION = 8;
}  // namespace categories
inline constexpr InstrumentCategory DRUM_CATEGORY = categories::DRUMS_AND_PERCUSSION;

struct InstrumentInfo {
  std::string_view name;
  InstrumentCategory category;
  std::string_view description;
};

extern const std::array<InstrumentInfo, INSTRUMENT_COUNT> INSTRUMENTS;
extern const std::array<std::string_view, CATEGORY_COUNT> CATEGORY_NAMES;

// Lookups for ids 0..32; callers test for AUDIO_TRACK first.
std::string_view instrument_name(InstrumentId id);
InstrumentCategory instrument_category(InstrumentId id);
std::string_view instrument_description(InstrumentId id);
std::string_view category_name(InstrumentCategory c);
// One of the five drum kits (category 8).
bool is_drum_kit(InstrumentId id);
// Exact, case-sensitive lookup by name over ids 0..32 in order.
std::optional<InstrumentId> instrument_by_name(std::string_view name);

}  // namespace quivertane
