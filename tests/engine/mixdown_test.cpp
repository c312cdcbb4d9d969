#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/mixdown.h"
#include "engine/renderer.h"
#include "engine/soft_clip.h"
#include "model/demo_project.h"
#include "support/effects_demo.h"
#include "support/heap_in_use.h"
#include "support/hundred_tracks.h"

namespace quivertane {
namespace {

TEST(SoftClip, LimitsAboveTheKnee) {
  EXPECT_EQ(soft_clip(0.8f - 1e-7f), 0.8f - 1e-7f);
  EXPECT_EQ(soft_clip(-0.5f), -0.5f);
  EXPECT_EQ(soft_clip(1.0f), 0.8f + 0.2f * std::tanh(1.0f));
  EXPECT_NEAR(soft_clip(1.0f), 0.9523f, 1e-4);
  EXPECT_EQ(soft_clip(-5.0f), -1.0f);
  EXPECT_EQ(soft_clip(std::numeric_limits<float>::infinity()), 1.0f);
  EXPECT_EQ(soft_clip(-std::numeric_limits<float>::infinity()), -1.0f);
  EXPECT_EQ(soft_clip(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

Project with_clip(Clip clip, double bpm = 120.0, float rate = 44100.0f) {
  Project p;
  p.bpm = bpm;
  p.sample_rate = rate;
  Track t = new_track("T", instruments::GRAND_PIANO, 0);
  t.clips.push_back(std::move(clip));
  p.tracks.push_back(std::move(t));
  return p;
}

TEST(Mixdown, FrameCountIsTheLastClipEndPlusThreeSeconds) {
  struct Case {
    const char* what;
    Project project;
    uint64_t frames;
  };
  Project muted = with_clip(make_midi_clip("C", 0, 4));
  muted.tracks[0].mute = true;
  Project notes_past_end = with_clip(make_midi_clip("C", 0, 4, {{3.0, 8.0, 0.8f, 60}}));
  Project nan_clip = with_clip(make_midi_clip("C", 0, 4));
  nan_clip.tracks[0].clips.push_back(make_midi_clip("N", std::nan(""), 4));
  const Case cases[] = {
      {"no clips", Project{}, 3 * 44100},
      {"one 4-beat clip at 120 bpm", with_clip(make_midi_clip("C", 0, 4)), 5 * 44100},
      {"muted clips count", muted, 5 * 44100},
      {"notes past the clip end do not", notes_past_end, 5 * 44100},
      {"NaN clip skipped", nan_clip, 5 * 44100},
      {"audio clip at beat 8, 100 bpm", with_clip(make_audio_clip("A", 8, make_audio_buffer(AudioSamples(44100))), 100),
       static_cast<uint64_t>((8.0 + 44100.0 / 44100.0 * 100.0 / 60.0) * 60.0 / 100.0 * 44100.0) + 3 * 44100},
      {"demo song", demo_project(44100.0f), 555660},
      {"demo song at 48 kHz", demo_project(48000.0f), 460800 + 144000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mixdown_frame_count(c.project), c.frames);
  }
}

TEST(Mixdown, EmptySongIsThreeSecondsOfSilence) {
  const Result<std::vector<float>> out = render_mixdown(Project{});
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out->size(), 2u * 3 * 44100);
  EXPECT_EQ(*out, std::vector<float>(2u * 3 * 44100, 0.0f));
}

TEST(Mixdown, InterleavesClippedStereoAndRendersTheLastShortBlock) {
  // An audio clip panned hard left at a loud level: left limited to (-1, 1), right silent.
  AudioSamples s(1000, 0.0f);
  s[0] = 4.0f;
  s[999] = 0.5f;  // the last frame before F: F = 1000 + 3 s, not a multiple of 512
  Project p = with_clip(make_audio_clip("A", 0, make_audio_buffer(s)), 60, 1000.0f);
  p.tracks[0].instrument = AUDIO_TRACK;
  p.tracks[0].pan = -1.0f;
  p.tracks[0].volume = 1.0f;
  const Result<std::vector<float>> out = render_mixdown(p);
  ASSERT_TRUE(out.ok());
  ASSERT_EQ(out->size(), 2u * 4000);
  EXPECT_EQ((*out)[0], soft_clip(4.0f * 1.4142135f * std::cos(0.0f)));
  EXPECT_EQ((*out)[1], 0.0f);
  EXPECT_NEAR((*out)[2 * 999], soft_clip(0.5f * 1.4142135f), 1e-6);
  for (float v : *out) ASSERT_LE(std::fabs(v), 1.0f);
}

TEST(Mixdown, RenderingTwiceIsBitIdentical) {
  Project p = demo_project(44100.0f);
  p.tracks[0].effect_settings.reverb.on = true;
  p.tracks[1].effect_settings.delay.on = true;
  const Result<std::vector<float>> a = render_mixdown(p), b = render_mixdown(p);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->size(), 2u * 555660);
  EXPECT_TRUE(*a == *b);
}

TEST(Mixdown, RefusesSongsPastTheCap) {
  Project far = with_clip(make_midi_clip("C", 1e12, 4));
  Project huge_rate = with_clip(make_midi_clip("C", 0, 4), 120, 1e9f);
  Project no_tempo = with_clip(make_midi_clip("C", 0, 4), 0.0);
  Project endless = with_clip(make_midi_clip("C", 0, std::numeric_limits<double>::infinity()));
  for (const Project* p : {&far, &huge_rate, &no_tempo, &endless}) {
    const Result<std::vector<float>> out = render_mixdown(*p);
    ASSERT_FALSE(out.ok());
    EXPECT_NE(out.error().find("30 minutes"), std::string::npos) << out.error();
  }
  // Just under the cap still renders (29 minutes of song + 3 s tail at a low rate, to stay quick).
  const Result<std::vector<float>> ok = render_mixdown(with_clip(make_midi_clip("C", 0, 29 * 60), 60, 100.0f));
  EXPECT_TRUE(ok.ok());
}

// The block renderer's own mixdown, 512 frames at a time on one renderer: what the mixdown gives
// for every number of workers, bit for bit.
std::vector<float> block_by_block(const Project& p) {
  Renderer r;
  std::vector<float> out;
  const uint64_t frames = mixdown_frame_count(p);
  for (uint64_t at = 0; at < frames; at += 512) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(512, frames - at));
    render_block(r, p, at, true, n);
    for (size_t i = 0; i < n; ++i) {
      out.push_back(soft_clip(r.master_left[i]));
      out.push_back(soft_clip(r.master_right[i]));
    }
  }
  return out;
}

// Thirteen tracks of the demo's kinds, a count no worker count divides: moving volume and pan,
// tracks that fall silent early, a gap of silence before a track comes back, and a reverb tail.
Project uneven_song() {
  const Project demo = demo_project(44100.0f);
  Project p = demo;
  p.tracks.clear();
  for (size_t i = 0; i < 13; ++i) {
    Track t = demo.tracks[i % demo.tracks.size()];
    t.pan = static_cast<float>(static_cast<int>(i % 5) - 2) / 2.0f;
    if (i % 3 == 0) t.automation_lanes.push_back({"volume", {{0, 0.1f}, {5.3, 1.2f}, {16, 0.3f}}});
    if (i % 4 == 1) t.automation_lanes.push_back({"pan", {{1, -1.0f}, {12.7, 1.0f}}});
    if (i % 5 == 2) t.clips[0].length = 2;  // its later notes never start
    if (i % 6 == 4) {
      Clip again = t.clips[0];
      again.start = 24;  // after eight beats of nothing
      t.clips[0].length = 4;
      t.clips.push_back(std::move(again));
    }
    if (i == 7) t.effect_settings.reverb.on = true;
    p.tracks.push_back(std::move(t));
  }
  return p;
}

TEST(Mixdown, ThreadedEqualsSingleThreadBitForBit) {
  // The hundred-track song with a muted, a soloed and an audio track too: audibility, audio
  // clips and voices of tracks that are not heard all take the threaded path.
  Project mixed = test::hundred_tracks();
  mixed.tracks[7].mute = true;
  mixed.tracks[8].solo = true;
  mixed.tracks[9].solo = true;
  AudioSamples take(30000);
  for (size_t i = 0; i < take.size(); ++i) take[i] = std::sin(0.01f * static_cast<float>(i));
  Track audio = new_track("Take", AUDIO_TRACK, 10);
  audio.solo = true;
  audio.effect_settings.reverb.on = true;
  audio.clips.push_back(make_audio_clip("Take", 3.5, make_audio_buffer(take)));
  mixed.tracks.insert(mixed.tracks.begin() + 10, std::move(audio));
  Project one_track = demo_project(44100.0f);
  one_track.tracks.resize(1);
  struct Case {
    const char* what;
    Project project;
  };
  const Case cases[] = {{"demo", demo_project(44100.0f)},
                        {"demo with every effect", test::demo_with_all_effects()},
                        {"hundred tracks", test::hundred_tracks()},
                        {"hundred tracks, mute, solo, audio", mixed},
                        {"thirteen tracks, automation, early ends, a gap", uneven_song()},
                        {"one track", one_track},
                        {"no tracks", Project{}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> reference = block_by_block(c.project);
    // One, three and seven workers whatever the machine, so that tracks really run side by
    // side, and in shares of unequal size.
    for (size_t workers : {1, 3, 7}) {
      SCOPED_TRACE(workers);
      const Result<std::vector<float>> out = render_mixdown(c.project, workers);
      ASSERT_TRUE(out.ok()) << out.error();
      ASSERT_EQ(out->size(), reference.size());
      EXPECT_EQ(std::memcmp(out->data(), reference.data(), reference.size() * sizeof(float)), 0);
    }
  }
}

TEST(Mixdown, StreamsInConstantMemory) {
  // Ten minutes of song: the streamed blocks add up to the whole mixdown, and the renderer's
  // memory stays that of a few blocks, whatever the length.
  Project p = demo_project(44100.0f);
  Clip last = p.tracks[1].clips[0];
  last.start = 1000.0 - last.length;  // 100 bpm: 600 s
  p.tracks[1].clips.push_back(last);
  const size_t before = test::heap_in_use();
  size_t peak = before, samples = 0;
  const Status s = stream_mixdown(p, [&](std::span<const float> part) {
    peak = std::max(peak, test::heap_in_use());
    samples += part.size();
    return ok_status();
  });
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(samples, 2 * mixdown_frame_count(p));
  EXPECT_LT(peak - before, size_t{16} << 20);

  // A failing sink stops the render with its own error.
  size_t seen = 0;
  const Status failed = stream_mixdown(p, [&](std::span<const float>) {
    return ++seen == 3 ? Status(Error{"disk full"}) : ok_status();
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "disk full");
  EXPECT_EQ(seen, 3u);
}

}  // namespace
}  // namespace quivertane
