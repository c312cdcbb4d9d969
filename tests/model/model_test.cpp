/*
 * Tests the project model and its numeric helpers. It covers what clone_project shares and what it
 * copies, the track defaults, the instrument catalogue and how effect parameters are set by key.
 * It also tests the saturating conversions and the beat-to-frame round trip, which must read grid
 * beats back exactly. The last test pins the demo project's contents.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/demo_project.h"
#include "model/effect_settings.h"
#include "model/instruments.h"
#include "model/numeric.h"
#include "model/project.h"

namespace quivertane {
namespace {

TEST(Project, CopyKeepsAudioAfterSourceBufferIsReplaced) {
  Project p;
  Track t = new_track("Audio", AUDIO_TRACK, 0);
  AudioBuffer original = make_audio_buffer({0.1f, -0.2f, 0.3f});
  t.clips.push_back(make_audio_clip("Take", 0, original));
  p.tracks.push_back(std::move(t));

  Project copy = clone_project(p);
  // Shared, not copied.
  EXPECT_EQ(*copy.tracks[0].clips[0].audio(), original);
  // The count is three: the local handle, the source clip and the copy's clip all hold one buffer.
  EXPECT_EQ(original.use_count(), 3);  // local, source and copy

  // "Normalize" the source: a new buffer replaces the handle.
  std::get<AudioContent>(p.tracks[0].clips[0].content).buffer = make_audio_buffer({1.0f, -1.0f, 1.0f});
  ASSERT_TRUE(*copy.tracks[0].clips[0].audio());
  EXPECT_EQ((**copy.tracks[0].clips[0].audio())[1], -0.2f);
  EXPECT_EQ((**p.tracks[0].clips[0].audio())[1], -1.0f);
}

TEST(Project, CopiedNotesAreIndependent) {
  Project p = demo_project(44100);
  Project copy = clone_project(p);
  p.tracks[0].clips[0].notes()->at(0).key = 1;
  p.tracks[1].automation_lanes.push_back({"volume", {{0, 0.5f}}});
  // The copy keeps key 57, so the copy has its own notes and automation lanes rather than sharing
  // them.
  EXPECT_EQ(copy.tracks[0].clips[0].notes()->at(0).key, 57);
  EXPECT_TRUE(copy.tracks[1].automation_lanes.empty());
}

TEST(Project, ClipSpan) {
  Clip audio = make_audio_clip("a", 3, make_audio_buffer(AudioSamples(44100, 0.0f)));
  // 44100 samples at 44100 Hz last one second, which is 2 beats at 120 BPM. The start of 3 does
  // not count toward the span.
  EXPECT_DOUBLE_EQ(clip_span(audio, 120, 44100), 2.0);
  Clip midi = make_midi_clip("m", 0, 7.5, {{0, 100, 1, 60}});
  EXPECT_DOUBLE_EQ(clip_span(midi, 120, 44100), 7.5);  // notes do not matter
}

TEST(Project, NewTrackColourIndexWraps) {
  EXPECT_EQ(new_track("x", 0, 4).color_index, 4u);
  // Colour index 8 comes back to 0.
  EXPECT_EQ(new_track("x", 0, 8).color_index, 0u);
  Track t = new_track("Bell", 7, 0);
  EXPECT_EQ(t.volume, 0.8f);
  EXPECT_EQ(t.pan, 0.0f);
  EXPECT_FALSE(t.mute || t.solo);
  EXPECT_EQ(t.effect_settings, EffectSettings{});
}

TEST(Catalogue, Table) {
  ASSERT_EQ(INSTRUMENTS.size(), 33u);
  EXPECT_EQ(instrument_name(0), "Grand Piano");
  EXPECT_EQ(instrument_name(32), "Latin Percussion");
  EXPECT_EQ(instrument_name(25), "808 Kit");
  EXPECT_EQ(instrument_description(31), "Quivra kick, gated snare, congas");
  EXPECT_EQ(category_name(instrument_category(6)), "Pads & Strings");

  std::vector<std::string_view> basses;
  for (int i = 0; i < INSTRUMENT_COUNT; ++i)
    if (instrument_category(i) == 3) basses.push_back(instrument_name(i));
  // Category 3 gives these five names in catalogue order.
  EXPECT_EQ(basses, (std::vector<std::string_view>{"Synth Bass", "Sub Bass", "Acid Bass", "808 Bass",
                                                   "Fingered Bass"}));
  std::vector<int> kits;
  for (int i = 0; i < INSTRUMENT_COUNT; ++i)
    if (is_drum_kit(i)) kits.push_back(i);
  EXPECT_EQ(kits, (std::vector<int>{24, 25, 30, 31, 32}));
  EXPECT_FALSE(is_drum_kit(AUDIO_TRACK));

  EXPECT_EQ(instrument_by_name("808 Kit"), std::optional<InstrumentId>(25));
  EXPECT_EQ(instrument_by_name("808 kit"), std::nullopt);
  // The name lookup is exact: case and trailing spaces both make it fail.
  EXPECT_EQ(instrument_by_name("Grand Piano "), std::nullopt);
  for (int i = 0; i < INSTRUMENT_COUNT; ++i) EXPECT_EQ(instrument_by_name(instrument_name(i)), i);
}

TEST(EffectSettings, SetByKey) {
  struct Case {
    const char* key;
    double value;
    bool accepted;
    double stored;  // read back through effect_param_pairs
  };
  // Values are clamped to each parameter's range; NaN goes to the minimum and huge values go to
  // the maximum. An on flag is 1 from 0.5 up, and NaN counts as 0. Values are stored as float, so
  // 0.3 reads back as 0.3f. Keys must match exactly, and a rejected key leaves the settings
  // unchanged.
  const Case cases[] = {
      {"comp.ratio", 0.5, true, 1.0},
      {"delay.feedback", 1.0, true, static_cast<double>(0.9f)},
      {"eq.mid_freq", 100000, true, 5000},
      {"eq.mid_freq", 100, true, 200},
      {"eq.on", 0.49, true, 0},
      {"eq.on", 0.5, true, 1},
      {"reverb.on", -1, true, 0},
      {"comp.on", std::numeric_limits<double>::quiet_NaN(), true, 0},
      {"eq.low", std::numeric_limits<double>::quiet_NaN(), true, -15},  // NaN clamps to the minimum
      {"comp.threshold", std::numeric_limits<double>::infinity(), true, 0},
      {"comp.threshold", -std::numeric_limits<double>::infinity(), true, -60},
      {"delay.time", 1e300, true, 1000},  // beyond float range
      {"reverb.mix", 0.3, true, static_cast<double>(0.3f)},
      {"Comp.ratio", 5, false, 0},
      {"comp.ratio ", 5, false, 0},
      {"nothing", 5, false, 0},
      {"", 5, false, 0},
  };
  for (const Case& c : cases) {
    EffectSettings s;
    const EffectSettings before = s;
    EXPECT_EQ(set_effect_param(s, c.key, c.value), c.accepted) << c.key;
    if (!c.accepted) {
      EXPECT_EQ(s, before) << c.key;
      continue;
    }
    for (auto [k, v] : effect_param_pairs(s)) {
      if (k == c.key) {
        EXPECT_EQ(v, c.stored) << c.key << " " << c.value;
      }
      // No pair may hold NaN after any accepted set, not only the pair that was set.
      EXPECT_FALSE(std::isnan(v));
    }
  }
}

TEST(EffectSettings, DefaultPairs) {
  auto pairs = effect_param_pairs(EffectSettings{});
  ASSERT_EQ(pairs.size(), 19u);
  EXPECT_EQ(pairs[0], (std::pair<std::string_view, double>{"eq.on", 0}));
  EXPECT_EQ(pairs[3], (std::pair<std::string_view, double>{"eq.mid_freq", 1000}));
  // A float default widened to double keeps its float rounding, hence this exact value.
  EXPECT_EQ(pairs[17].second, 0.3499999940395355);
  EXPECT_EQ(pairs[18], (std::pair<std::string_view, double>{"delay.mix", 0.25}));
  // The pair order is the order of EFFECT_PARAMS.
  for (int i = 0; i < 19; ++i) EXPECT_EQ(pairs[i].first, EFFECT_PARAMS[i].key);
}

TEST(Numeric, Helpers) {
  EXPECT_EQ(round_half_away(2.5), 3);
  EXPECT_EQ(round_half_away(-2.5), -3);
  // The value snaps to the nearest quarter: 1.13 is past the 1.125 midpoint and goes up; 1.12 goes
  // down.
  EXPECT_EQ(snap_quarter(1.13), 1.25);
  EXPECT_EQ(snap_quarter(1.12), 1.0);
  // 4 beats at 120 BPM are 2 s, which is 88200 frames at 44100 Hz. Negative and NaN beats give
  // frame 0, and huge ones saturate.
  EXPECT_EQ(beats_to_frames(4, 120, 44100), 88200u);
  EXPECT_EQ(beats_to_frames(-3, 120, 44100), 0u);
  EXPECT_EQ(beats_to_frames(std::nan(""), 120, 44100), 0u);
  EXPECT_EQ(beats_to_frames(1e300, 120, 44100), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(saturating_cast<int32_t>(1e20f), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(saturating_cast<int32_t>(-1e20), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(saturating_cast<uint8_t>(-1.0), 0);
  EXPECT_EQ(saturating_cast<uint8_t>(300.0), 255);
  EXPECT_EQ(saturating_cast<int>(std::nanf("")), 0);
  // The cast clamps to the target's range, maps NaN to 0 and truncates toward zero.
  EXPECT_EQ(saturating_cast<int>(-2.7), -2);
}

// Doubles to frames take a path of their own: the same results at every edge.
TEST(Numeric, SaturatingCastOfADoubleToFramesAtTheEdges) {
  constexpr uint64_t MAX = std::numeric_limits<uint64_t>::max();
  const struct {
    double x;
    uint64_t want;
  } cases[] = {{std::nan(""), 0},
               {-std::numeric_limits<double>::infinity(), 0},
               {-0.0, 0},
               {-0.5, 0},
               {0.999, 0},
               {88200.7, 88200},
               {0x1p53 + 2, (uint64_t{1} << 53) + 2},
               {0x1p63, uint64_t{1} << 63},
               {std::nextafter(0x1p64, 0.0), MAX - 2047},
               {0x1p64, MAX},
               {1e300, MAX},
               {std::numeric_limits<double>::infinity(), MAX}};
  for (const auto& c : cases) EXPECT_EQ(saturating_cast<uint64_t>(c.x), c.want) << c.x;
}

TEST(Numeric, FramesReadBackAsTheGridBeatTheyWereSetFrom) {
  // The widest frame in beats is 333.3 BPM at 44.1 kHz; 40 and 240 BPM are the tempo field's ends.
  for (const double bpm : {100.0, 110.0, 120.0, 130.0, 140.0, 99.5, 333.3, 40.0, 240.0}) {
    for (const double rate : {44100.0, 48000.0}) {
      SCOPED_TRACE(testing::Message() << bpm << " BPM, " << rate << " Hz");
      const double beats_per_frame = bpm / (60.0 * rate);
      int64_t failures = 0;
      auto check = [&](int64_t k) {
        // Grid beats are multiples of 1/960 of a beat.
        const double g = static_cast<double>(k) / 960;
        // The two roundings may put a beat that is a whole number of frames one frame apart.
        const uint64_t seeked = seek_frame(g, bpm, rate), wrapped = beats_to_frames(g, bpm, rate);
        for (const uint64_t p : {seeked, wrapped}) {
          // The grid beat's own frame (by a seek or a loop wrap) reads back as the beat ...
          failures += frames_to_beats(p, bpm, rate) != g;
          // ... and every frame around it no earlier than its time and at most a frame later.
          for (const uint64_t q : {p - (p > 0), p + 1, p + 3}) {
            const double plain = static_cast<double>(q) * beats_per_frame;
            const double r = frames_to_beats(q, bpm, rate);
            failures += !(r >= plain * (1 - 1e-15) && r <= (plain + beats_per_frame) * (1 + 1e-15));
          }
        }
        // A frame before the beat's stays before it: floors take the beat before.
        const uint64_t first = std::min(seeked, wrapped);
        if (first > 0) failures += !(frames_to_beats(first - 1, bpm, rate) < g);
      };
      for (int64_t k = 0; k <= 960 * 16; ++k) check(k);
      // 960240 / 960 is beat 1000.25. Each range checks one beat either side.
      for (const int64_t around : {960'240, 9'600'000}) {  // beats 1000.25 and 10,000
        for (int64_t k = around - 960; k <= around + 960; ++k) check(k);
      }
      EXPECT_EQ(failures, 0);
    }
  }
  // At 140 BPM and 48 kHz bar 3's frame is 164571 (beat 7.999979 as a plain time).
  EXPECT_EQ(seek_frame(8, 140, 48000), 164571u);
  EXPECT_EQ(frames_to_beats(164571, 140, 48000), 8.0);
  EXPECT_DOUBLE_EQ(frames_to_beats(164570, 140, 48000), 164570 * 140 / (60 * 48000.0));
  // The largest frame does not saturate: at 120 BPM it reads as 2 beats per second of frames.
  EXPECT_EQ(frames_to_beats(std::numeric_limits<uint64_t>::max(), 120, 44100),
            static_cast<double>(std::numeric_limits<uint64_t>::max()) / 44100 * 2);
}

TEST(DemoProject, Contents) {
  Project p = demo_project(48000);
  EXPECT_EQ(p.sample_rate, 48000.0f);
  EXPECT_EQ(p.bpm, 100.0);
  EXPECT_FALSE(p.loop_region);
  ASSERT_EQ(p.tracks.size(), 3u);
  const char* names[] = {"Grand Piano", "Synth Bass", "Reggaeton Kit"};
  const InstrumentId ids[] = {0, 4, 31};
  const size_t counts[] = {12, 8, 64};
  for (size_t i = 0; i < 3; ++i) {
    const Track& t = p.tracks[i];
    EXPECT_EQ(t.name, names[i]);
    EXPECT_EQ(t.instrument, ids[i]);
    EXPECT_EQ(t.color_index, i);
    ASSERT_EQ(t.clips.size(), 1u);
    EXPECT_EQ(t.clips[0].start, 0.0);
    EXPECT_EQ(t.clips[0].length, 16.0);
    ASSERT_EQ(t.clips[0].notes()->size(), counts[i]);
    for (const Note& n : *t.clips[0].notes()) EXPECT_LE(n.start + n.length, 16.0);
  }
  const auto& chords = *p.tracks[0].clips[0].notes();
  const auto& bass = *p.tracks[1].clips[0].notes();
  const auto& drums = *p.tracks[2].clips[0].notes();
  EXPECT_EQ(bass[5], (Note{10, 1.8, 0.8f, 36}));
  EXPECT_EQ(drums[63], (Note{15.5, 0.1, 0.4f, 42}));
  EXPECT_EQ(drums[4], (Note{0.75, 0.2, 0.85f, 38}));
  // The velocity is 0.7 stored as float and widened to double.
  EXPECT_EQ(static_cast<double>(chords[0].velocity), 0.699999988079071);
  int sum = 0;
  for (const Note& n : chords) sum += n.key;
  // The sum of the chord keys checks all twelve keys at once.
  EXPECT_EQ(sum, 718);
  EXPECT_EQ(p.tracks[1].clips[0].name, "Bass");
  EXPECT_EQ(p.tracks[2].clips[0].name, "Quivra");
  // Only sample_rate depends on the rate argument; the tracks are equal at 44.1 and 48 kHz.
  EXPECT_EQ(demo_project(44100).tracks, p.tracks);  // the rate changes nothing else
}

}  // namespace
}  // namespace quivertane
