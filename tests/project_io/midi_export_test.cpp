/*
 * Checks build_midi_file byte for byte against the standard MIDI file layout: a header, a tempo
 * track, then one track for each instrument track that has notes. One beat is 480 ticks, so a note
 * one beat long is a delta of 0x83 0x60 (3 × 128 + 96 = 480). The cases cover the order of events,
 * how deltas are encoded as variable-length quantities, and how out-of-range keys, times and
 * tempos are held to what the format can store.
 */
#include <gtest/gtest.h>

#include "project_io/midi_export.h"

namespace quivertane {
namespace {

// Builds a project with one Grand Piano track holding one MIDI clip that starts at beat 0 and is 4
// beats long.
Project one_track(std::vector<Note> notes, double bpm = 120, std::string name = "Grand Piano") {
  Project p;
  p.bpm = bpm;
  Track t = new_track(std::move(name), instruments::GRAND_PIANO, 0);
  t.clips.push_back(make_midi_clip("c", 0, 4, std::move(notes)));
  p.tracks.push_back(t);
  return p;
}

// The events of the first note track, after its name event, as raw bytes.
std::vector<uint8_t> track_events(const std::vector<uint8_t>& file) {
  // Skips the 14-byte file header and the tempo chunk, which is an 8-byte chunk header plus 11
  // bytes of events, to reach the first note track's chunk header.
  const size_t tempo_end = 14 + 8 + 11;
  // The chunk length is a big-endian 32-bit value that follows the 4-byte chunk tag.
  const size_t len = (file[tempo_end + 4] << 24) | (file[tempo_end + 5] << 16) | (file[tempo_end + 6] << 8) | file[tempo_end + 7];
  const size_t data = tempo_end + 8;
  // The name event is a zero delta, FF 03 and a one-byte length, so the length sits at offset 3.
  const size_t name_len = file[data + 3];
  // Drops the name event at the front and the 4-byte end-of-track event at the back, keeping only
  // the note events.
  return {file.begin() + static_cast<ptrdiff_t>(data + 4 + name_len), file.begin() + static_cast<ptrdiff_t>(data + len - 4)};
}

TEST(MidiExport, WorkedExample) {
  auto f = build_midi_file(one_track({{0, 1, 0.8f, 60}}));
  ASSERT_TRUE(f.ok());
  const std::vector<uint8_t> want = {
      0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x02, 0x01, 0xE0,
      0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x0B, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00,
      0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x1C, 0x00, 0xFF, 0x03, 0x0B, 0x47, 0x72, 0x61, 0x6E, 0x64, 0x20,
      0x50, 0x69, 0x61, 0x6E, 0x6F, 0x00, 0x90, 0x3C, 0x65, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(*f, want);
  // 100 BPM gives 09 27 C0.
  auto g = build_midi_file(one_track({{0, 1, 0.8f, 60}}, 100));
  // The three tempo bytes start at offset 26: the 14-byte header, the 8-byte chunk header, then
  // the zero delta and FF 51 03.
  EXPECT_EQ(std::vector<uint8_t>(g->begin() + 26, g->begin() + 29), (std::vector<uint8_t>{0x09, 0x27, 0xC0}));
}

TEST(MidiExport, EventRules) {
  struct Case {
    const char* what;
    std::vector<Note> notes;
    std::vector<uint8_t> events;
  };
  // Velocity 0.5 becomes 63 and 0.0 becomes 1, so a note-on is never written with velocity 0. A
  // zero-length note still gets a one-tick note-off. At equal ticks the note-off comes before the
  // next note-on. 3.999 × 480 = 1919.52 rounds to 1920, which is written as 8F 00.
  const std::vector<Case> cases = {
      {"zero length", {{0, 0, 0.5f, 60}}, {0, 0x90, 60, 63, 1, 0x80, 60, 0}},
      {"off before on", {{1, 1, 1.0f, 62}, {0, 1, 0.0f, 62}},
       {0, 0x90, 62, 1, 0x83, 0x60, 0x80, 62, 0, 0, 0x90, 62, 127, 0x83, 0x60, 0x80, 62, 0}},
      {"delta 127", {{0, 127.0 / 480, 0.5f, 1}}, {0, 0x90, 1, 63, 0x7F, 0x80, 1, 0}},
      {"delta 128", {{0, 128.0 / 480, 0.5f, 1}}, {0, 0x90, 1, 63, 0x81, 0x00, 0x80, 1, 0}},
      {"3.999 rounds to 1920", {{3.999, 0.001, 0.5f, 1}}, {0x8F, 0x00, 0x90, 1, 63, 1, 0x80, 1, 0}},
      {"key past 127", {{0, 0.25, 0.5f, 200}}, {0, 0x90, 127, 63, 0x78, 0x80, 127, 0}},
  };
  for (const Case& c : cases) {
    auto f = build_midi_file(one_track(c.notes));
    ASSERT_TRUE(f.ok()) << c.what;
    EXPECT_EQ(track_events(*f), c.events) << c.what;
  }
  std::vector<uint8_t> v;
  // 0x0FFFFFFF is the largest value four 7-bit groups can hold.
  append_vlq(v, 0x0FFFFFFF);
  EXPECT_EQ(v, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x7F}));
  // Far notes are held to what a 4-byte delta can reach.
  auto far = build_midi_file(one_track({{1e12, 1, 0.5f, 1}}));
  const auto e = track_events(*far);
  EXPECT_EQ(std::vector<uint8_t>(e.begin(), e.begin() + 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x7E}));
  EXPECT_EQ(e[7], 0x01);  // one tick later
}

TEST(MidiExport, TracksChannelsAndNames) {
  Project p;
  Track audio = new_track("Vox", AUDIO_TRACK, 0);
  audio.clips.push_back(make_midi_clip("hidden", 0, 4, {{0, 1, 1, 60}}));
  p.tracks.push_back(audio);
  // A MIDI clip on an audio track is not exported, so this project has nothing to write.
  auto none = build_midi_file(p);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "There are no MIDI notes to export");

  Track lead = new_track(std::string(150, 'x'), instruments::SYNTH_LEAD, 1);
  lead.clips.push_back(make_midi_clip("c", 2, 4, {{0, 1, 1, 60}}));
  p.tracks.push_back(lead);
  // A track with no clips gets no chunk, which is why the count stays 2.
  p.tracks.push_back(new_track("Empty", instruments::PLUCK, 2));
  auto f = build_midi_file(p);
  ASSERT_TRUE(f.ok());
  EXPECT_EQ((*f)[11], 2);  // tempo track + one note track
  // The tempo chunk takes 19 bytes (8 of header, 11 of events), then comes the note track's 8-byte
  // chunk header.
  const size_t data = 14 + 19 + 8;
  EXPECT_EQ((*f)[data + 3], 100);  // name cut at 100 bytes
  EXPECT_EQ((*f)[data + 4 + 100 + 2], 0x91);  // channel 1, after the delta 87 40 (beat 2)
  // Very slow tempos keep the largest 24-bit value instead of wrapping.
  p.bpm = 1;
  f = build_midi_file(p);
  // 60,000,000 microseconds per beat at 1 BPM is more than a 24-bit field holds, so the field is
  // filled with FF FF FF.
  EXPECT_EQ(std::vector<uint8_t>(f->begin() + 26, f->begin() + 29), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace quivertane
