#include "model/instruments.h"

namespace quivertane {

const std::array<InstrumentInfo, INSTRUMENT_COUNT> INSTRUMENTS = {{
    {"Grand Piano", 0, "Warm, two-string piano"},
    {"Electric Piano", 0, "FM tine, mellow"},
    {"Drawbar Organ", 1, "Classic drawbars"},
    {"Synth Lead", 2, "Detuned saws, bright"},
    {"Synth Bass", 3, "Saw + sub, punchy"},
    {"Pluck", 4, "Short, plucked string"},
    {"Strings Pad", 5, "Slow, lush ensemble"},
    {"Bell", 6, "Glassy inharmonic bell"},
    {"Clavinet", 0, "Funky, bright and snappy"},
    {"Harpsichord", 0, "Baroque, crisp and dry"},
    {"Church Organ", 1, "Big pipe organ, slow attack"},
    {"Square Lead", 2, "Hollow chiptune-style lead"},
    {"Super Saw", 2, "Five fat detuned saws"},
    {"Sub Bass", 3, "Deep, clean sine sub"},
    {"Acid Bass", 3, "Squelchy resonant saw"},
    {"Nylon Guitar", 4, "Soft nylon-string pluck"},
    {"Harp", 4, "Airy, long ringing strings"},
    {"Warm Pad", 5, "Slow, dark, evolving pad"},
    {"Choir Ahh", 5, "Vocal 'ahh' formants"},
    {"Marimba", 6, "Woody mallet, short"},
    {"Music Box", 6, "Tiny, sparkling comb"},
    {"Vibraphone", 6, "Metal bars with tremolo"},
    {"Brass Section", 7, "Swelling brass stack"},
    {"Flute", 7, "Breathy, soft wind"},
    {"Drum Kit", 8, "Acoustic-style kit, GM note map"},
    {"808 Kit", 8, "Electronic kit, long 808 kick"},
    {"808 Bass", 3, "Booming saturated sub"},
    {"Fingered Bass", 3, "Round fingered bass"},
    {"Electric Guitar", 4, "Overdriven plucked guitar"},
    {"Synth Pluck", 4, "Short, bright saw pluck"},
    {"Trap Kit", 8, "Hard trap drums, 808 boom on B3"},
    {"Reggaeton Kit", 8, "Quivra kick, gated snare, congas"},
    {"Latin Percussion", 8, "Congas, bongos, timbales, shakers"},
}};

const std::array<std::string_view, CATEGORY_COUNT> CATEGORY_NAMES = {
    "Keys", "Organs", "Leads", "Basses", "Plucked", "Pads & Strings", "Mallets & Bells",
    "Brass & Winds", "Drums & Percussion"};

std::string_view instrument_name(InstrumentId id) { return INSTRUMENTS.at(id).name; }
InstrumentCategory instrument_category(InstrumentId id) { return INSTRUMENTS.at(id).category; }
std::string_view instrument_description(InstrumentId id) { return INSTRUMENTS.at(id).description; }
std::string_view category_name(InstrumentCategory c) { return CATEGORY_NAMES.at(c); }

bool is_drum_kit(InstrumentId id) {
  return id < INSTRUMENT_COUNT && INSTRUMENTS[id].category == DRUM_CATEGORY;
}

std::optional<InstrumentId> instrument_by_name(std::string_view name) {
  for (int i = 0; i < INSTRUMENT_COUNT; ++i)
    if (INSTRUMENTS[i].name == name) return static_cast<InstrumentId>(i);
  return std::nullopt;
}

}  // namespace quivertane
