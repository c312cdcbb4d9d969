#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/mixdown.h"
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
  EXPECT_TRUE(std::isnan(soft_clip(std::numeric_limits<float>::quiet_NaN())));
}

Project with_clip(Clip clip, double bpm = 120.0, float rate = 44100.0f) {
  Project p;
  p.bpm = bpm;
  p.sample_rate = rate;
  Track t = new_track("T", 0, 0);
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
  struct Case {
    const char* what;
    Project project;
  };
  const Case cases[] = {{"demo", demo_project(44100.0f)},
                        {"demo with every effect", test::demo_with_all_effects()},
                        {"hundred tracks", test::hundred_tracks()},
                        {"hundred tracks, mute, solo, audio", mixed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result<std::vector<float>> one = render_mixdown(c.project, 1);
    ASSERT_TRUE(one.ok()) << one.error();
    // Four workers whatever the machine, so that tracks really run side by side.
    const Result<std::vector<float>> many = render_mixdown(c.project, 4);
    ASSERT_TRUE(many.ok()) << many.error();
    ASSERT_EQ(many->size(), one->size());
    EXPECT_EQ(std::memcmp(many->data(), one->data(), one->size() * sizeof(float)), 0);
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
