/*
 * Builds the demo song as a Project at the given sample rate. Four four-beat bars of notes are
 * generated into three note lists. Each list then becomes one 16-beat MIDI clip on a track of its
 * own.
 */
#include "model/demo_project.h"

namespace quivertane {

Project demo_project(float sample_rate) {
  struct Bar {
    uint8_t chord[3];
    uint8_t bass;
  };
  static constexpr Bar BARS[4] = {
      {{57, 60, 64}, 33}, {{53, 57, 60}, 29}, {{60, 64, 67}, 36}, {{55, 59, 62}, 31}};

  std::vector<Note> chords, bass, drums;
  for (int i = 0; i < 4; ++i) {
    // Bar i starts at beat 4i, so the four bars fill beats 0 to 16, the clip length given below.
    const double b = 4.0 * i;
    for (uint8_t k : BARS[i].chord) chords.push_back({b, 3.8, 0.7f, k});
    bass.push_back({b, 1.8, 0.9f, BARS[i].bass});
    bass.push_back({b + 2.0, 1.8, 0.8f, BARS[i].bass});
    for (double off : {0.0, 1.0, 2.0, 3.0}) drums.push_back({b + off, 0.2, 0.95f, 36});
    for (double off : {0.75, 1.5, 2.75, 3.5}) drums.push_back({b + off, 0.2, 0.85f, 38});
    // Hats fall on every half beat, 8 per bar, with even steps louder (0.6) than odd ones (0.4).
    for (int j = 0; j < 8; ++j) drums.push_back({b + 0.5 * j, 0.1, j % 2 == 0 ? 0.6f : 0.4f, 42});
  }

  Project p;
  p.bpm = 100.0;
  p.sample_rate = sample_rate;
  struct Row {
    InstrumentId instrument;
    const char* clip;
    std::vector<Note>* notes;
  };
  // Ids 0, 4 and 31 are Grand Piano, Synth Bass and Reggaeton Kit. On the kit, drum_pad maps keys
  // 36, 38 and 42 to pads 0, 2 and 6.
  const Row rows[3] = {{0, "Chords", &chords}, {4, "Bass", &bass}, {31, "Quivra", &drums}};
  for (const Row& r : rows) {
    // Reading tracks.size() before the push gives the three tracks colour slots 0, 1 and 2.
    Track t = new_track(std::string(instrument_name(r.instrument)), r.instrument, p.tracks.size());
    // Each local vector is moved from exactly once, since each row points at a different one.
    t.clips.push_back(make_midi_clip(r.clip, 0.0, 16.0, std::move(*r.notes)));
    p.tracks.push_back(std::move(t));
  }
  return p;
}

}  // namespace quivertane
