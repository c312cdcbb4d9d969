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
inline constexpr InstrumentCategory DRUM_CATEGORY = 8;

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
