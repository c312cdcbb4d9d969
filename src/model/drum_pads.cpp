/*
 * Maps keys to the 24 drum pads and names each pad per kit. drum_pad folds any key into 0..23.
 * drum_pad_name starts from the standard name table, and Latin Percussion, Trap Kit and Reggaeton
 * Kit replace some or all of its names.
 */
#include "model/drum_pads.h"

#include <array>

namespace quivertane {
namespace {

// Indexed by pad number, in the order of the pads:: constants.
constexpr std::array<std::string_view, PAD_COUNT> STANDARD_PADS{
    "Kick",    "Rim",       "Snare",  "Clap",    "Tight snare", "Tom 1",   "Closed hat", "Tom 2",
    "Pedal hat", "Tom 3",   "Open hat", "Tom 4", "Tom 5",       "Crash 1", "Tom 6",      "Ride",
    "Crash 2", "Ride bell", "Shaker", "Crash 3", "Cowbell",     "Crash 4", "Shaker 2",   "Ride 2"};
constexpr std::array<std::string_view, PAD_COUNT> LATIN_PADS{
    "Conga low",  "Conga mute", "Conga high",  "Conga slap", "Bongo low", "Bongo high", "Timbale low", "Timbale high",
    "Paila",      "Cowbell",    "Guiro short", "Guiro long", "Claves",    "Maracas",    "Shaker",      "Tambourine",
    "Agogo high", "Agogo low",  "Triangle",    "Cabasa",     "Woodblock", "Hand clap",  "Long shaker", "Tumba"};

// The Reggaeton Kit's toms are congas.
std::string_view reggaeton_conga(int pad) {
  switch (pad) {
    case pads::TOM_1: return "Conga 1";
    case pads::TOM_2: return "Conga 2";
    case pads::TOM_3: return "Conga 3";
    case pads::TOM_4: return "Conga 4";
    case pads::TOM_5: return "Conga 5";
    case pads::TOM_6: return "Conga 6";
    // An empty view makes drum_pad_name fall back to the standard name.
    default: return {};
  }
}

}  // namespace

// Adding PAD_COUNT before the second modulo keeps keys below 36 non-negative: key 35 gives (-1 %
// 24 + 24) % 24 = 23.
int drum_pad(uint8_t key) { return ((static_cast<int>(key) - FIRST_PAD_KEY) % PAD_COUNT + PAD_COUNT) % PAD_COUNT; }

std::string_view drum_pad_name(InstrumentId kit, int pad) {
  // Rejects non-kit ids, AUDIO_TRACK among them, and pads outside 0..23 before any table is
  // indexed.
  if (!is_drum_kit(kit) || pad < 0 || pad >= PAD_COUNT) return {};
  const size_t i = static_cast<size_t>(pad);
  if (kit == instruments::LATIN_PERCUSSION) return LATIN_PADS[i];
  // The Trap Kit renames only pad 23; its other pads keep the standard names.
  if (kit == instruments::TRAP_KIT && pad == pads::RIDE_2) return "808 boom";
  if (kit == instruments::REGGAETON_KIT)
    if (const std::string_view conga = reggaeton_conga(pad); !conga.empty()) return conga;
  return STANDARD_PADS[i];
}

}  // namespace quivertane
