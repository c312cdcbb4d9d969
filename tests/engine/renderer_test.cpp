#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/renderer.h"
#include "engine/transport.h"
#include "engine/vector_math.h"

namespace quivertane {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr InstrumentId SYNTH_LEAD = 3;

// 60 bpm at 512 Hz: one beat is exactly one 512-frame block, so beats map to frames exactly.
Project beat_per_block() {
  Project p;
  p.bpm = 60.0;
  p.sample_rate = 512.0f;
  return p;
}

Track midi_track(std::vector<Note> notes, Beat clip_start = 0, Beat clip_length = 16) {
  Track t = new_track("Lead", SYNTH_LEAD, 0);
  t.clips.push_back(make_midi_clip("Clip", clip_start, clip_length, std::move(notes)));
  return t;
}

// An audio track whose clip at `start` holds `samples`.
Track audio_track(std::vector<float> samples, Beat start = 0) {
  Track t = new_track("Audio", AUDIO_TRACK, 0);
  t.volume = 1.0f;
  t.clips.push_back(make_audio_clip("Take", start, make_audio_buffer(std::move(samples))));
  return t;
}

size_t first_nonzero(const std::vector<float>& v) {
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] != 0.0f) return i;
  return v.size();
}

bool all_zero(const std::vector<float>& v) { return first_nonzero(v) == v.size(); }

TEST(Renderer, EmptyProjectGivesSilenceAndDropsVoices) {
  Renderer r;
  r.voices.push_back(make_voice(SYNTH_LEAD, 60, 0.8f, 0, 0, HELD_UNTIL_RELEASED, true));
  render_block(r, Project{}, 0, true, 256);
  EXPECT_EQ(r.master_left, std::vector<float>(256, 0.0f));
  EXPECT_EQ(r.master_right, std::vector<float>(256, 0.0f));
  EXPECT_TRUE(r.voices.empty());
  EXPECT_TRUE(r.levels.empty());
  EXPECT_EQ(r.effects_rate, 44100.0f);
}

TEST(Renderer, NotesStartOnlyInTheBlockHoldingTheirFrame) {
  struct Case {
    double beat;         // note start, inside the clip
    uint64_t block;      // block rendered (start frame = block * 512)
    size_t first_sound;  // first non-zero frame of that block; 512 = none
    size_t voices;
  };
  const Case cases[] = {
      {1.0, 1, 1, 1},                  // first frame of the block: silent t = 0, then sound
      {1.0 + 100.0 / 512, 1, 101, 1},  // start delay 100
      {1.0 + 511.0 / 512, 1, 512, 1},  // last frame: started, not yet audible
      {1.0, 0, 512, 0},                // the block before: nothing yet
      {1.0 - 1.0 / 512, 1, 512, 0},    // started before the block (a seek just past it): never heard
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beat);
    Project p = beat_per_block();
    p.tracks.push_back(midi_track({{c.beat, 1.0, 0.8f, 60}}));
    Renderer r;
    render_block(r, p, c.block * 512, true, 512);
    EXPECT_EQ(first_nonzero(r.track_left[0]), c.first_sound);
    ASSERT_EQ(r.voices.size(), c.voices);
    if (c.first_sound == 512 && c.voices == 1) {
      EXPECT_EQ(r.voices[0].elapsed, 1.0f / 512);  // exactly one sounding frame
      render_block(r, p, c.block * 512 + 512, true, 512);
      EXPECT_EQ(first_nonzero(r.track_left[0]), 0u);
    }
  }
}

TEST(Renderer, ClipEndAndNoteLengthRules) {
  Project p = beat_per_block();
  p.tracks.push_back(midi_track({{4.0, 1.0, 0.8f, 60}, {3.99, 2.0, 0.8f, 64}, {0.5, 0.0, 0.8f, 67}}, 0, 4));
  Renderer r;
  bool saw_at_4 = false;
  for (uint64_t b = 0; b < 6; ++b) {  // to beat 6: the 3.99 note is released, still sounding
    render_block(r, p, b * 512, true, 512);
    for (const Voice& v : r.voices) saw_at_4 |= v.key == 60;
    for (const Voice& v : r.voices) {
      if (v.key == 67) {
        ASSERT_TRUE(v.release_time.has_value());  // length 0: one frame, then the release
        EXPECT_EQ(*v.release_time, 1.0f / 512);
      }
    }
    if (b == 4) {  // the note at 3.99 plays its full two beats past the clip's end
      ASSERT_EQ(std::count_if(r.voices.begin(), r.voices.end(), [](const Voice& v) { return v.key == 64; }), 1);
    }
  }
  EXPECT_FALSE(saw_at_4);
  const Voice* v64 = nullptr;
  for (const Voice& v : r.voices) if (v.key == 64) v64 = &v;
  ASSERT_NE(v64, nullptr);
  ASSERT_TRUE(v64->release_time.has_value());
  EXPECT_NEAR(*v64->release_time, 2.0f, 1e-3f);  // 2 beats at 60 bpm
}

TEST(Renderer, PanLawAndVolume) {
  struct Case {
    float pan, vol, left, right;
  };
  const Case cases[] = {
      {-1.0f, 0.5f, 0.5f * 1.4142135f, 0.0f},
      {0.0f, 0.5f, 0.5f, 0.5f},
      {1.0f, 0.5f, 0.0f, 0.5f * 1.4142135f},
      {-7.0f, 0.5f, 0.5f * 1.4142135f, 0.0f},  // clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pan);
    Project p;
    p.tracks.push_back(audio_track(std::vector<float>(64, 1.0f)));
    p.tracks[0].pan = c.pan;
    p.tracks[0].volume = c.vol;
    Renderer r;
    render_block(r, p, 0, true, 64);
    EXPECT_NEAR(r.master_left[10], c.left, 1e-6);
    EXPECT_NEAR(r.master_right[10], c.right, 1e-6);
    if (c.pan == -1.0f) {
      EXPECT_EQ(r.master_right[10], 0.0f);
    }
    EXPECT_FLOAT_EQ(r.track_peaks[0], std::max(c.left, c.right));
  }
}

// Fixed volume and pan take eight frames at a time where the processor can: the same sums and
// the same peak as frame by frame, for blocks with a tail shorter than eight, the loudest frame
// inside the eights or in the tail, on either side.
TEST(Renderer, FixedGainsMatchFrameByFrame) {
  struct Case {
    size_t frames, loudest;
    float pan;
  };
  for (const Case c : {Case{61, 60, -0.3f}, {61, 13, 0.7f}, {64, 63, 0.0f}, {5, 2, 1.0f}, {40, 0, -1.0f}}) {
    std::vector<float> samples(c.frames);
    for (size_t i = 0; i < c.frames; ++i) samples[i] = std::sin(0.37f * static_cast<float>(i)) * 0.4f;
    samples[c.loudest] = -0.93f;
    Project p;
    p.tracks.push_back(audio_track(samples));
    p.tracks.push_back(audio_track(samples));
    p.tracks[0].pan = c.pan;
    p.tracks[1].volume = 0.37f;
    std::vector<Renderer> rs(2);
    for (bool scalar : {true, false}) {
      force_scalar_math(scalar);
      render_block(rs[scalar], p, 0, true, c.frames);
    }
    force_scalar_math(false);
    EXPECT_EQ(rs[0].master_left, rs[1].master_left) << c.frames << "/" << c.loudest;
    EXPECT_EQ(rs[0].master_right, rs[1].master_right) << c.frames << "/" << c.loudest;
    EXPECT_EQ(rs[0].track_peaks, rs[1].track_peaks) << c.frames << "/" << c.loudest;
    const float louder = std::max(std::cos((c.pan + 1.0f) * 0.25f * 3.1415927f), std::sin((c.pan + 1.0f) * 0.25f * 3.1415927f));
    EXPECT_NEAR(rs[0].track_peaks[0], 0.93f * louder * 1.4142135f, 1e-6f) << c.frames << "/" << c.loudest;
  }
}

// The lookup rule written out plainly, as the oracle for the fast lookup.
float reference_value(const std::vector<AutomationPoint>& pts, double b, float fallback) {
  if (pts.empty()) return fallback;
  if (b <= pts.front().beat) return pts.front().value;
  if (b >= pts.back().beat) return pts.back().value;
  for (size_t k = 0; k + 1 < pts.size(); ++k) {
    if (pts[k].beat <= b && b <= pts[k + 1].beat) {
      const float f = static_cast<float>((b - pts[k].beat) / (pts[k + 1].beat - pts[k].beat));
      return pts[k].value + f * (pts[k + 1].value - pts[k].value);
    }
  }
  return fallback;
}

TEST(Renderer, AutomationLookupInterpolatesAndHoldsFlat) {
  const std::vector<AutomationPoint> lane = {{0, 0.0f}, {4, 1.0f}};
  size_t hint = 0;
  EXPECT_EQ(automation_value(lane, 2.0, 0.8f, hint), 0.5f);
  EXPECT_EQ(automation_value(lane, 6.0, 0.8f, hint), 1.0f);
  EXPECT_EQ(automation_value(lane, -1.0, 0.8f, hint), 0.0f);
  EXPECT_EQ(automation_value({}, 2.0, 0.8f, hint), 0.8f);

  // Sorted lanes with repeated beats, read at rising beats, after jumps back and at exact points:
  // the hinted search gives exactly the first-pair rule.
  std::mt19937 rng(7);
  std::vector<AutomationPoint> pts;
  double beat = 0;
  for (int i = 0; i < 2000; ++i) {
    beat += (rng() % 4 == 0) ? 0.0 : (rng() % 1000) / 250.0;
    pts.push_back({beat, static_cast<float>(rng() % 1000) / 1000.0f});
  }
  hint = 0;
  for (double b = -1; b < beat + 2; b += 0.37) ASSERT_EQ(automation_value(pts, b, 0.8f, hint), reference_value(pts, b, 0.8f)) << b;
  for (int i = 0; i < 3000; ++i) {
    const double b = (i % 3 == 0) ? pts[rng() % pts.size()].beat : (rng() % 100000) / 100000.0 * (beat + 2) - 1;
    ASSERT_EQ(automation_value(pts, b, 0.8f, hint), reference_value(pts, b, 0.8f)) << b;
  }
  // Unsorted points still give a pair around the beat, or the fallback.
  const std::vector<AutomationPoint> unsorted = {{0, 0.0f}, {8, 1.0f}, {2, 0.2f}, {10, 0.0f}};
  hint = 0;
  EXPECT_EQ(automation_value(unsorted, 9.0, 0.8f, hint), reference_value(unsorted, 9.0, 0.8f));
}

TEST(Renderer, FirstLaneOfANameRules) {
  // Volume 0.5 -> 1.0 over the block through the lane; the second "volume" lane must not count.
  Project p = beat_per_block();
  p.tracks.push_back(audio_track(std::vector<float>(512, 1.0f)));
  Track& t = p.tracks[0];
  t.automation_lanes.push_back({"pan", {}});                      // empty: the track's own pan
  t.automation_lanes.push_back({"volume", {{0, 0.0f}, {1, 1.0f}}});
  t.automation_lanes.push_back({"volume", {{0, 0.25f}}});        // ignored
  t.automation_lanes.push_back({"pan", {{0, -1.0f}}});          // ignored: the first "pan" is empty
  Renderer r;
  render_block(r, p, 0, true, 512);
  EXPECT_EQ(r.master_left[0], 0.0f);
  EXPECT_NEAR(r.master_left[256], 0.5f, 1e-6);
  EXPECT_NEAR(r.master_right[256], 0.5f, 1e-6);
  EXPECT_NEAR(r.master_left[511], 511.0f / 512, 1e-6);

  // An empty first "volume" lane falls back to the track's volume.
  t.automation_lanes = {{"volume", {}}, {"volume", {{0, 0.0f}}}};
  t.volume = 0.3f;
  render_block(r, p, 0, true, 512);
  EXPECT_NEAR(r.master_left[100], 0.3f, 1e-6);
}

TEST(Renderer, SoloMuteAndMutedEffectsKeepRunning) {
  Project p;
  p.tracks.push_back(audio_track(std::vector<float>(512, 0.5f)));
  p.tracks.push_back(audio_track(std::vector<float>(512, 0.25f)));
  p.tracks[1].solo = true;
  Renderer r;
  render_block(r, p, 0, true, 64);
  EXPECT_EQ(r.track_peaks[0], 0.0f);
  EXPECT_GT(r.track_peaks[1], 0.0f);
  EXPECT_NEAR(r.master_left[5], 0.25f, 1e-6);
  p.tracks[1].mute = true;  // muting the soloed track silences everything
  render_block(r, p, 64, true, 64);
  EXPECT_TRUE(all_zero(r.master_left) && all_zero(r.master_right));
  EXPECT_EQ(r.track_peaks, std::vector<float>(2, 0.0f));

  // A delay keeps evolving while its track is muted: an impulse heard, then muted, then unmuted,
  // brings its second (right-side) repeat exactly 2d frames after the impulse.
  Project q;
  q.tracks.push_back(audio_track({1.0f}));
  q.tracks[0].effect_settings.delay = {true, 20.0f, 0.5f, 1.0f};  // d = 882 frames
  Renderer e;
  render_block(e, q, 0, true, 512);
  q.tracks[0].mute = true;
  render_block(e, q, 512, true, 512);
  render_block(e, q, 1024, true, 512);
  EXPECT_EQ(e.track_peaks[0], 0.0f);  // the echo never reached the master
  EXPECT_FLOAT_EQ(e.levels[0], 0.88f * 0.88f);
  q.tracks[0].mute = false;
  render_block(e, q, 1536, true, 512);
  EXPECT_EQ(first_nonzero(e.master_right), 1764u - 1536u);
}

TEST(Renderer, StoppedStartsNothingButVoicesGoOn) {
  Project p = beat_per_block();
  p.tracks.push_back(midi_track({{0.0, 1.0, 0.8f, 60}}));
  p.tracks.push_back(audio_track(std::vector<float>(512, 0.5f)));
  Renderer r;
  render_block(r, p, 0, false, 512);
  EXPECT_TRUE(r.voices.empty());
  EXPECT_TRUE(all_zero(r.master_left));

  // A held live note on a muted track: rendered into its buffers, never into the master.
  p.tracks[0].mute = true;
  r.voices.push_back(make_voice(SYNTH_LEAD, 60, 0.85f, 0, 0, HELD_UNTIL_RELEASED, true));
  render_block(r, p, 0, false, 512);
  EXPECT_EQ(r.voices.size(), 1u);
  EXPECT_FALSE(all_zero(r.track_left[0]));
  EXPECT_TRUE(all_zero(r.master_left));
  EXPECT_EQ(r.levels[0], 0.0f);
}

TEST(Renderer, LevelsRiseAtOnceAndDecayPerBlock) {
  Project p;
  p.tracks.push_back(audio_track(std::vector<float>(128, 0.5f)));
  Renderer r;
  render_block(r, p, 0, true, 128);
  const float peak = r.track_peaks[0];
  EXPECT_EQ(r.levels[0], peak);
  render_block(r, p, 128, true, 128);  // the clip is over
  EXPECT_EQ(r.levels[0], peak * 0.88f);
  render_block(r, p, 256, true, 128);
  EXPECT_EQ(r.levels[0], peak * 0.88f * 0.88f);
  p.tracks.push_back(audio_track({}));  // a new track count resets every meter
  render_block(r, p, 384, true, 128);
  EXPECT_EQ(r.levels, std::vector<float>(2, 0.0f));
}

TEST(Renderer, AudioClipsAreSampleExact) {
  // 60 bpm at 512 Hz: a clip at beat 0.5 starts at frame 256.
  std::vector<float> samples(300);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i + 1) / 1024.0f;
  Project p = beat_per_block();
  p.tracks.push_back(audio_track(samples, 0.5));
  p.tracks[0].instrument = 0;  // audio plays whatever the instrument
  Renderer r;
  std::vector<float> all;
  for (uint64_t s = 0; s < 1024; s += 200) {  // blocks that cut the clip at odd places
    const size_t n = static_cast<size_t>(std::min<uint64_t>(200, 1024 - s));
    render_block(r, p, s, true, n);
    all.insert(all.end(), r.track_left[0].begin(), r.track_left[0].end());
    EXPECT_EQ(r.track_left[0], r.track_right[0]);
  }
  for (size_t f = 0; f < all.size(); ++f) {
    const float expect = (f >= 256 && f < 556) ? samples[f - 256] : 0.0f;
    ASSERT_EQ(all[f], expect) << f;
  }
}

// A track's buffers are cleared only after a block that wrote them, and a silent track is not
// mixed: a track that was full, then silent, then sounds again, must start from silence.
TEST(Renderer, ATrackFilledThenSilentThenSoundingAgainStartsFromSilence) {
  Project p = beat_per_block();
  p.tracks.push_back(audio_track(std::vector<float>(512, 0.5f)));  // fills block 0
  p.tracks.push_back(audio_track({}));                              // never written
  Project clipless = p;
  clipless.tracks[0].clips.clear();
  const Voice voice = make_voice(SYNTH_LEAD, 60, 0.8f, 0, 0, HELD_UNTIL_RELEASED, true);
  Renderer r, fresh;
  render_block(r, p, 0, true, 512);
  EXPECT_EQ(r.track_left[0], std::vector<float>(512, 0.5f));
  r.voices.push_back(voice);
  fresh.voices.push_back(voice);
  render_block(r, p, 512, true, 300);  // the clip is over; the voice alone on track 0
  render_block(fresh, clipless, 512, true, 300);
  EXPECT_FALSE(all_zero(r.master_left));
  EXPECT_EQ(r.master_left, fresh.master_left);
  EXPECT_EQ(r.track_left[0], fresh.track_left[0]);
  r.voices.clear();
  render_block(r, p, 812, true, 400);
  EXPECT_EQ(r.master_left, std::vector<float>(400, 0.0f));
  for (const auto& b : {r.track_left[0], r.track_right[0], r.track_left[1], r.track_right[1]})
    EXPECT_EQ(b, std::vector<float>(400, 0.0f));
}

TEST(Renderer, NonFiniteValuesNeverReachTheOutputOrEffectState) {
  Project p = beat_per_block();
  for (float bad : {NaN, INF, -INF}) {
    Track t = midi_track({{0.0, 1.0, bad, 60}, {0.25, 1.0, 0.8f, 64}});
    t.clips.push_back(make_audio_clip("Take", 0, make_audio_buffer({0.5f, bad, 0.5f})));
    t.effect_settings.reverb.on = true;
    t.effect_settings.delay.on = true;
    p.tracks.push_back(t);
  }
  p.tracks[0].volume = NaN;
  p.tracks[1].pan = NaN;
  p.tracks[2].volume = INF;
  p.tracks[2].automation_lanes.push_back({"pan", {{0, NaN}, {1, INF}}});
  Track lanes = midi_track({{0.0, 1.0, 0.8f, 60}});
  lanes.automation_lanes.push_back({"volume", {{0, NaN}, {0.5, 0.5f}, {1, INF}}});
  lanes.automation_lanes.push_back({"pan", {{0, -INF}, {NaN, 0.0f}}});
  p.tracks.push_back(lanes);
  Renderer r;
  for (uint64_t b = 0; b < 6; ++b) {
    render_block(r, p, b * 512, true, 512);
    for (size_t i = 0; i < 512; ++i) {
      ASSERT_TRUE(std::isfinite(r.master_left[i]) && std::isfinite(r.master_right[i])) << b << " " << i;
    }
    for (float l : r.levels) ASSERT_TRUE(std::isfinite(l));
  }
  EXPECT_FALSE(all_zero(r.master_left));  // the sound values still play
  for (const TrackEffects& fx : r.track_effects)
    for (float s : fx.delay_left) ASSERT_TRUE(std::isfinite(s));
}

TEST(Renderer, SampleRateChangeRebuildsEffectStates) {
  Project p;
  p.tracks.push_back(audio_track({1.0f}));
  p.tracks[0].effect_settings.delay.on = true;  // a delay that is off has no lines
  Renderer r;
  render_block(r, p, 0, true, 16);
  EXPECT_EQ(r.track_effects.size(), 1u);
  EXPECT_EQ(r.track_effects[0].delay_left.size(), 44102u);
  p.sample_rate = 48000.0f;
  render_block(r, p, 0, true, 16);
  EXPECT_EQ(r.effects_rate, 48000.0f);
  EXPECT_EQ(r.track_effects[0].delay_left.size(), 48002u);
  p.tracks.clear();
  render_block(r, p, 0, true, 16);
  EXPECT_TRUE(r.track_effects.empty());
}

// The live renderer gets a track's reverb and delay lines only when the effect is first switched
// on, from the publish; tracks added and removed get their state the same way. Played through
// it, the song sounds exactly as through a renderer that held every line from the start.
TEST(Renderer, LinesMadeWhenFirstSwitchedOnRenderAsIfAlwaysThere) {
  Project p = beat_per_block();
  p.tracks.push_back(midi_track({{0, 1, 0.9f, 60}, {2, 3, 0.7f, 67}, {6, 1, 1.0f, 64}}));
  p.tracks.push_back(audio_track({0.5f, -0.25f, 1.0f, 0.75f}, 1));
  Renderer always;  // every position holds all its lines before its first block
  always.effects_rate = p.sample_rate;
  const auto grow_always = [&] {
    while (always.track_effects.size() < p.tracks.size()) always.track_effects.push_back(make_track_effects(p.sample_rate));
  };
  EngineShared live;
  for (uint64_t block = 0; block < 12; ++block) {
    EffectSettings& a = p.tracks[0].effect_settings;
    if (block == 2) a.reverb.on = a.delay.on = true;
    if (block == 5) a.reverb.on = false;  // off keeps the tail in its lines, on again goes on with it
    if (block == 7) a.reverb.on = true;
    if (block == 8) p.tracks.push_back(midi_track({{8.5, 2, 0.8f, 72}}, 0, 16));
    if (block == 8) p.tracks.back().effect_settings.reverb.on = true;
    if (block == 10) p.tracks.erase(p.tracks.begin() + 1);
    grow_always();
    publish_project(live, p);
    render_block(always, p, block * 512, true, 512);
    render_block(live.renderer, *live.project, block * 512, true, 512);
    ASSERT_EQ(live.renderer.master_left, always.master_left) << "block " << block;
    ASSERT_EQ(live.renderer.master_right, always.master_right) << "block " << block;
  }
  EXPECT_FALSE(all_zero(live.renderer.master_left));
  // Position 1 now plays the added track: its reverb got lines, its delay (never on there) none.
  EXPECT_FALSE(live.renderer.track_effects[1].comb_left[0].line.empty());
  EXPECT_TRUE(live.renderer.track_effects[1].delay_left.empty());
  Project quiet = beat_per_block();
  quiet.tracks.push_back(audio_track({1.0f}));
  EngineShared fresh;
  publish_project(fresh, quiet);
  EXPECT_TRUE(fresh.renderer.track_effects[0].delay_left.empty());
  EXPECT_TRUE(fresh.renderer.track_effects[0].comb_left[0].line.empty());
}

TEST(Renderer, ReleasingSequencedVoicesSparesHeldKeys) {
  Renderer r;
  r.voices.push_back(make_voice(SYNTH_LEAD, 60, 0.8f, 0, 0, 1000, false));                // sequenced
  r.voices.push_back(make_voice(SYNTH_LEAD, 62, 0.85f, 0, 0, HELD_UNTIL_RELEASED, true));  // live key
  r.voices.push_back(make_voice(SYNTH_LEAD, 64, 0.8f, 0, 0, 1000, false));
  r.voices[2].elapsed = 0.5f;
  r.voices[2].release_time = 0.25f;  // already releasing: keeps its time
  r.voices[0].elapsed = 0.125f;
  release_sequenced_voices(r);
  EXPECT_EQ(r.voices[0].release_time, 0.125f);
  EXPECT_FALSE(r.voices[1].release_time.has_value());
  EXPECT_EQ(r.voices[2].release_time, 0.25f);
}

}  // namespace
}  // namespace quivertane

namespace quivertane {
namespace {

// A clip of thousands of simultaneous notes fills a pooled renderer without growing it (the
// notes that started still sound), and a renderer without a pool starts every note.
TEST(Renderer, DenseClipsFillThePoolAndNoMore) {
  constexpr size_t POOL = 256;
  std::vector<Note> notes;
  for (int i = 0; i < 3000; ++i) notes.push_back({0.0, 4.0, 0.8f, static_cast<uint8_t>(36 + i % 60)});
  Project p = beat_per_block();
  p.tracks.push_back(midi_track(std::move(notes)));
  Renderer pooled;
  pooled.voice_capacity = POOL;
  pooled.voices.reserve(POOL);
  const auto* storage = pooled.voices.data();
  render_block(pooled, p, 0, true, 512);
  EXPECT_EQ(pooled.voices.size(), POOL);
  EXPECT_EQ(pooled.voices.data(), storage);  // no growth on the rendering thread
  EXPECT_FALSE(all_zero(pooled.master_left));
  render_block(pooled, p, 512, true, 512);  // later blocks start nothing new at beat 0
  EXPECT_EQ(pooled.voices.size(), POOL);

  Renderer unlimited;
  render_block(unlimited, p, 0, true, 512);
  EXPECT_EQ(unlimited.voices.size(), 3000u);
}

}  // namespace
}  // namespace quivertane
