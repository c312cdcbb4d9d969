/*
 * Holds the instrument catalogue and its lookups. A constexpr function fills one entry per id, and
 * the compiler checks that none is left empty; the result becomes the INSTRUMENTS table every
 * lookup reads. The name, category and description lookups index with at(), so an id outside
 * 0..32, AUDIO_TRACK included, throws std::out_of_range. is_drum_kit tests the range itself and
 * returns false, and instrument_by_name scans the table.
 */
#include "model/instruments.h"

#include <algorithm>

namespace quivertane {

namespace {

// Each entry beside its id's name, so that the names and the table cannot disagree.
constexpr std::array<InstrumentInfo, INSTRUMENT_COUNT> catalogue() {
  using namespace instruments;
  using namespace categories;
  // Value-initialised, so an id left without an entry keeps an empty name, which the static_assert
  // below rejects.
  std::array<InstrumentInfo, INSTRUMENT_COUNT> c{};
  c[GRAND_PIANO] = {"Grand Piano", KEYS, "Warm, two-string piano"};
  c[ELECTRIC_PIANO] = {"Electric Piano", KEYS, "FM tine, mellow"};
  c[DRAWBAR_ORGAN] = {"Drawbar Organ", ORGANS, "Classic drawbars"};
  c[SYNTH_LEAD] = {"Synth Lead", LEADS, "Detuned saws, bright"};
  c[SYNTH_BASS] = {"Synth Bass", BASSES, "Saw + sub, punchy"};
  c[PLUCK] = {"Pluck", PLUCKED, "Short, plucked string"};
  c[STRINGS_PAD] = {"Strings Pad", PADS_AND_STRINGS, "Slow, lush ensemble"};
  c[BELL] = {"Bell", MALLETS_AND_BELLS, "Glassy inharmonic bell"};
  c[CLAVINET] = {"Clavinet", KEYS, "Funky, bright and snappy"};
  c[HARPSICHORD] = {"Harpsichord", KEYS, "Baroque, crisp and dry"};
  c[CHURCH_ORGAN] = {"Church Organ", ORGANS, "Big pipe organ, slow attack"};
  c[SQUARE_LEAD] = {"Square Lead", LEADS, "Hollow chiptune-style lead"};
  c[SUPER_SAW] = {"Super Saw", LEADS, "Five fat detuned saws"};
  c[SUB_BASS] = {"Sub Bass", BASSES, "Deep, clean sine sub"};
  c[ACID_BASS] = {"Acid Bass", BASSES, "Squelchy resonant saw"};
  c[NYLON_GUITAR] = {"Nylon Guitar", PLUCKED, "Soft nylon-string pluck"};
  c[HARP] = {"Harp", PLUCKED, "Airy, long ringing strings"};
  c[WARM_PAD] = {"Warm Pad", PADS_AND_STRINGS, "Slow, dark, evolving pad"};
  c[CHOIR_AHH] = {"Choir Ahh", PADS_AND_STRINGS, "Vocal 'ahh' formants"};
  c[MARIMBA] = {"Marimba", MALLETS_AND_BELLS, "Woody mallet, short"};
  c[MUSIC_BOX] = {"Music Box", MALLETS_AND_BELLS, "Tiny, sparkling comb"};
  c[VIBRAPHONE] = {"Vibraphone", MALLETS_AND_BELLS, "Metal bars with tremolo"};
  c[BRASS_SECTION] = {"Brass Section", BRASS_AND_WINDS, "Swelling brass stack"};
  c[FLUTE] = {"Flute", BRASS_AND_WINDS, "Breathy, soft wind"};
  c[DRUM_KIT] = {"Drum Kit", DRUMS_AND_PERCUSSION, "Acoustic-style kit, GM note map"};
  c[KIT_808] = {"808 Kit", DRUMS_AND_PERCUSSION, "Electronic kit, long 808 kick"};
  c[BASS_808] = {"808 Bass", BASSES, "Booming saturated sub"};
  c[FINGERED_BASS] = {"Fingered Bass", BASSES, "Round fingered bass"};
  c[ELECTRIC_GUITAR] = {"Electric Guitar", PLUCKED, "Overdriven plucked guitar"};
  c[SYNTH_PLUCK] = {"Synth Pluck", PLUCKED, "Short, bright saw pluck"};
  c[TRAP_KIT] = {"Trap Kit", DRUMS_AND_PERCUSSION, "Hard trap drums, 808 boom on B3"};
  c[REGGAETON_KIT] = {"Reggaeton Kit", DRUMS_AND_PERCUSSION, "Quivra kick, gated snare, congas"};
  c[LATIN_PERCUSSION] = {"Latin Percussion", DRUMS_AND_PERCUSSION, "Congas, bongos, timbales, shakers"};
  return c;
}
// Evaluated at compile time: an id added without its entry fails the build instead of showing a
// blank name.
static_assert(std::ranges::none_of(catalogue(), [](const InstrumentInfo& i) { return i.name.empty(); }),
              "every id has its entry");

}  // namespace

// constinit forces constant initialisation, so the table is filled before any dynamic static
// initialiser can read it.
constinit const std::array<InstrumentInfo, INSTRUMENT_COUNT> INSTRUMENTS = catalogue();

// Indexed by the categories:: values; category_name reads it with at(), so a category of 9 or more
// throws.
const std::array<std::string_view, CATEGORY_COUNT> CATEGORY_NAMES = {
    "Keys", "Organs", "Leads", "Basses", "Plucked", "Pads & Strings", "Mallets & Bells",
    "Brass & Winds", "Drums & Percussion"};

std::string_view instrument_name(InstrumentId id) { return INSTRUMENTS.at(id).name; }
InstrumentCategory instrument_category(InstrumentId id) { return INSTRUMENTS.at(id).category; }
std::string_view instrument_description(InstrumentId id) { return INSTRUMENTS.at(id).description; }
std::string_view category_name(InstrumentCategory c) { return CATEGORY_NAMES.at(c); }

bool is_drum_kit(InstrumentId id) {
  // The range test comes first, so AUDIO_TRACK (255) and other large ids never index the table.
  return id < INSTRUMENT_COUNT && INSTRUMENTS[id].category == DRUM_CATEGORY;
}

// Returns the first match in id order; the 33 names are distinct, so any match is unique. Unknown
// names and names that differ only in case give nullopt.
std::optional<InstrumentId> instrument_by_name(std::string_view name) {
  for (int i = 0; i < INSTRUMENT_COUNT; ++i)
    if (INSTRUMENTS[i].name == name) return static_cast<InstrumentId>(i);
  return std::nullopt;
}

}  // namespace quivertane
