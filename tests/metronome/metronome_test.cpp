#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "metronome/metronome_clock.h"
#include "metronome/metronome_stream.h"
#include "platform/fake_audio_device.h"
#include "support/stream_checks.h"

namespace quivertane {
namespace {

struct Click {
  size_t frame;
  float frequency;
  float gain;
};

MetronomeSharedPtr running_shared(double bpm, uint32_t beats_per_bar = 4, bool accent = true) {
  auto shared = std::make_shared<MetronomeShared>();
  shared->bpm = bpm;
  shared->beats_per_bar = beats_per_bar;
  shared->accent = accent;
  shared->enabled = true;
  shared->running = true;
  return shared;
}

// Runs the clock one frame per call so every click start is seen with its frame.
std::vector<Click> clicks_over(MetronomeClock& clock, size_t frames, size_t offset = 0) {
  std::vector<Click> clicks;
  float sample = 0;
  for (size_t n = 0; n < frames; ++n) {
    metronome_audio_callback(clock, &sample, 1);
    if (clock.click_frame == 1) clicks.push_back({offset + n, clock.click_frequency, clock.click_gain});
  }
  return clicks;
}

TEST(MetronomeClock, ClicksOnEveryBeatWithAccentedDownbeat) {
  struct Case {
    bool accent;
    uint32_t beats_per_bar;
  };
  for (const Case c : {Case{true, 4}, Case{false, 4}, Case{true, 0}}) {
    SCOPED_TRACE(testing::Message() << "accent " << c.accent << " beats per bar " << c.beats_per_bar);
    MetronomeClock clock = make_metronome_clock(running_shared(120, c.beats_per_bar, c.accent), 1, 44100);
    const std::vector<Click> clicks = clicks_over(clock, 44100 * 4 + 100);
    ASSERT_EQ(clicks.size(), 9u);  // beats 0..8 over four seconds at two beats a second
    for (size_t k = 0; k < clicks.size(); ++k) {
      EXPECT_NEAR(static_cast<double>(clicks[k].frame), k * 22050.0, 1.0) << "beat " << k;
      // Beats per bar 0 counts as 1: every beat is a downbeat.
      const bool accented = c.accent && (c.beats_per_bar == 0 || k % c.beats_per_bar == 0);
      EXPECT_EQ(clicks[k].frequency, accented ? 1700.0f : 1150.0f) << "beat " << k;
      EXPECT_EQ(clicks[k].gain, accented ? 1.0f : 0.7f) << "beat " << k;
    }
  }
}

TEST(MetronomeClock, TempoIsClampedTo20And400) {
  struct Case {
    double bpm;
    double frames_per_beat;
  };
  for (const Case c : {Case{10, 44100 * 3.0}, Case{1000, 44100 * 0.15}, Case{NAN, 44100 * 3.0}}) {
    SCOPED_TRACE(c.bpm);
    MetronomeClock clock = make_metronome_clock(running_shared(c.bpm), 1, 44100);
    const std::vector<Click> clicks = clicks_over(clock, static_cast<size_t>(c.frames_per_beat * 2.5));
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_NEAR(static_cast<double>(clicks[2].frame - clicks[1].frame), c.frames_per_beat, 1.0);
  }
}

TEST(MetronomeClock, ResyncJumpsOncePerRequest) {
  auto shared = running_shared(120);
  MetronomeClock clock = make_metronome_clock(shared, 1, 44100);
  clicks_over(clock, 1000);  // beat 0 clicked

  // Onto a whole beat: that beat clicks in the first frame of the next buffer.
  shared->resync_beat = 3.0;
  shared->generation.fetch_add(1, std::memory_order_release);
  std::vector<Click> clicks = clicks_over(clock, 10);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].frame, 0u);
  EXPECT_EQ(clicks[0].frequency, 1150.0f);  // beat 3 of 4 is not a downbeat

  // Between beats: the next click is beat 3, 0.4 beat (8820 frames) later. The same generation
  // seen again does not jump back.
  shared->resync_beat = 2.6;
  shared->generation.fetch_add(1, std::memory_order_release);
  clicks = clicks_over(clock, 20000);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_NEAR(static_cast<double>(clicks[0].frame), 8820.0, 1.0);
  EXPECT_NEAR(shared->current_beat.load(), 2.6 + 20000 * 2.0 / 44100, 1e-6);
}

TEST(MetronomeClock, SwitchingOffLetsTheClickRingOut) {
  auto shared = running_shared(120);
  MetronomeClock clock = make_metronome_clock(shared, 1, 44100);
  std::vector<float> out(441);  // 10 ms
  metronome_audio_callback(clock, out.data(), out.size());
  const double beat_at_off = shared->current_beat.load();
  shared->enabled = false;

  std::vector<float> rest(44100);
  metronome_audio_callback(clock, rest.data(), rest.size());
  size_t last_sound = 0;
  for (size_t i = 0; i < rest.size(); ++i)
    if (rest[i] != 0.0f) last_sound = out.size() + i;
  // ln(1000) / 190 s after the click began, and silence after it: no new click.
  EXPECT_NEAR(last_sound / 44100.0, std::log(1000.0) / 190.0, 0.0005);
  EXPECT_EQ(clock.click_frame, CLICK_SILENT);
  EXPECT_EQ(shared->current_beat.load(), beat_at_off);  // the beat stands still while off
}

TEST(MetronomeClock, SixteenBitFormatsMatchTheFloatClick) {
  // Three clocks with the same settings; each format is the float sample converted.
  auto shared = running_shared(120);
  shared->volume = 0.6f;
  MetronomeClock f = make_metronome_clock(shared, 2, 44100);
  MetronomeClock s = f, u = f;
  const size_t count = 2 * 44100;  // one second, stereo: one accented and one plain click
  std::vector<float> fo(count);
  std::vector<int16_t> so(count);
  std::vector<uint16_t> uo(count);
  metronome_audio_callback(f, fo.data(), count);
  metronome_audio_callback(s, so.data(), count);
  metronome_audio_callback(u, uo.data(), count);

  float loudest = 0;
  for (size_t i = 0; i < count; ++i) {
    loudest = std::max(loudest, std::fabs(fo[i]));
    const auto expected = static_cast<int16_t>(std::trunc(std::clamp(fo[i] * 32768.0f, -32768.0f, 32767.0f)));
    ASSERT_EQ(so[i], expected) << i;
    ASSERT_EQ(uo[i], static_cast<uint16_t>(static_cast<uint16_t>(expected) ^ 0x8000u)) << i;
  }
  EXPECT_GT(loudest, 0.1f);
  EXPECT_LT(loudest, 0.3f * 1.35f);  // never clips the 16-bit formats
  EXPECT_EQ(uo.back(), 32768u);      // silence between clicks
  for (size_t i = 0; i < count; i += 2) ASSERT_EQ(fo[i], fo[i + 1]);  // same sample on each channel
}

TEST(MetronomeClock, ShortLastFrameIsFilledAndCounted) {
  auto shared = running_shared(120);
  MetronomeClock clock = make_metronome_clock(shared, 2, 44100);
  std::vector<float> out(5, -9.0f);  // two whole frames and one sample of a third
  metronome_audio_callback(clock, out.data(), out.size());
  for (float v : out) EXPECT_NE(v, -9.0f);
  EXPECT_NEAR(shared->current_beat.load(), 3 * (2.0 / 44100), 1e-12);
}

TEST(MetronomeStream, OpensPerDeviceFormatOrSaysWhy) {
  struct Case {
    const char* name;
    FakeAudioSpec spec;
    const char* error;  // null: the stream runs
  };
  const Case cases[] = {
      {"f32", FakeAudioSpec{}, nullptr},
      {"i16", FakeAudioSpec::with_format(SampleFormat::I16), nullptr},
      {"u16", FakeAudioSpec::with_format(SampleFormat::U16), nullptr},
      {"no device", FakeAudioSpec::no_device(), "No audio output device"},
      {"i24", FakeAudioSpec::with_format(SampleFormat::I24), "Unsupported sample format: i24"},
      {"f64", FakeAudioSpec::with_format(SampleFormat::F64), "Unsupported sample format: f64"},
      {"unreadable", test::unreadable_config(), "config unreadable"},
      {"unbuildable", test::unbuildable_stream(), "cannot build"},
      {"no start", FakeAudioSpec::failing_start("refused"), "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAudioHost host(c.spec);
    Result<AudioStreamPtr> stream = open_metronome_stream(host, std::make_shared<MetronomeShared>());
    test::expect_open_result(host, stream, c.error);
    if (!c.error && stream.ok()) {
      EXPECT_EQ(host.streams()[0]->config.format, c.spec.config.format);
    }
  }
}

TEST(MetronomeStream, SixteenBitStreamClicksAndZeroChannelsCountAsOne) {
  auto shared = running_shared(120);
  FakeAudioHost host(FakeAudioSpec::with_format(SampleFormat::I16));
  Result<AudioStreamPtr> stream = open_metronome_stream(host, shared);
  ASSERT_TRUE(stream.ok());
  std::vector<int16_t> out = host.streams()[0]->pull<int16_t>(512);
  EXPECT_NE(*std::max_element(out.begin(), out.end()), 0);

  auto mono = running_shared(120);
  FakeAudioHost zero(FakeAudioSpec::with_channels(0));
  Result<AudioStreamPtr> zs = open_metronome_stream(zero, mono);
  ASSERT_TRUE(zs.ok());
  std::vector<float> buffer(480);
  zero.streams()[0]->pull_into(buffer.data(), buffer.size());
  EXPECT_NEAR(mono->current_beat.load(), 480 * (2.0 / 48000), 1e-12);  // one frame per sample
}

TEST(MetronomeStream, ErrorCallbackWritesOneLine) {
  testing::internal::CaptureStderr();
  metronome_error_callback("device vanished");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "metronome audio error: device vanished\n");
}

}  // namespace
}  // namespace quivertane
