#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/mixdown.h"
#include "engine/soft_clip.h"
#include "model/demo_project.h"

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

}  // namespace
}  // namespace quivertane
