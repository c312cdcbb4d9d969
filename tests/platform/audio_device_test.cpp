/*
 * Tests the audio output layer in two ways: a fake host whose spec decides what device and default
 * config it reports, with streams the test pulls by hand to run the data callback and raise
 * errors, and the system host against a running JACK server, guarded by QUIVERTANE_NEEDS_JACK. A
 * stream is built with a data callback and an error callback, started with play(), and stopped by
 * resetting its owning pointer, after which no callback runs. The denormal guard is checked for
 * flushing only inside its scope.
 */
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/audio_device.h"
#include "platform/denormals.h"
#include "platform/fake_audio_device.h"
#include "support/needs.h"

namespace quivertane {
namespace {

TEST(FakeAudioDevice, ReportsWhatTheSpecSays) {
  EXPECT_EQ(FakeAudioHost(FakeAudioSpec::no_device()).default_output_device(), nullptr);

  // Only the channel count is set here; the rate of 48000 and the F32 format asserted below come
  // from the spec's defaults.
  FakeAudioHost six(FakeAudioSpec::with_channels(6));
  Result<OutputConfig> config = six.default_output_device()->default_output_config();
  ASSERT_TRUE(config.ok());
  EXPECT_EQ(config->channels, 6u);
  EXPECT_EQ(config->sample_rate, 48000u);
  EXPECT_EQ(config->format, SampleFormat::F32);
  EXPECT_EQ(FakeAudioHost(FakeAudioSpec::with_format(SampleFormat::I16))
                .default_output_device()->default_output_config()->format,
            SampleFormat::I16);
}

TEST(FakeAudioDevice, PullsThroughTheCallbackUntilDropped) {
  FakeAudioHost host;
  AudioDevicePtr device = host.default_output_device();
  size_t seen = 0;
  std::string error;
  Result<AudioStreamPtr> stream = device->build_output_stream(
      {48000, 2, SampleFormat::F32},
      [&](void* samples, size_t count) {
        seen += count;
        static_cast<float*>(samples)[0] = 0.5f;
      },
      [&](const std::string& text) { error = text; });
  ASSERT_TRUE(stream.ok());
  FakeStreamPtr probe = host.streams().at(0);
  EXPECT_FALSE(probe->playing);
  ASSERT_TRUE((*stream)->play().ok());
  EXPECT_TRUE(probe->playing);
  EXPECT_EQ(probe->pull<float>(256)[0], 0.5f);
  // The callback's count is in samples, not frames: pulling 256 frames from a 2-channel stream
  // gives 256 × 2 = 512.
  EXPECT_EQ(seen, 512u);
  probe->raise_error("gone");
  EXPECT_EQ(error, "gone");

  stream.value().reset();
  EXPECT_TRUE(probe->dropped);
  // Pulling after the drop must leave `seen` at 512, since a dropped stream no longer calls back.
  probe->pull<float>(256);
  EXPECT_EQ(seen, 512u);  // no callbacks after the drop
}

TEST(Denormals, FlushedInsideTheCallbackScopeOnly) {
  // volatile makes the halving happen at run time, under whatever floating-point mode is in force
  // at that moment.
  volatile float tiny = 1e-39f;  // a denormal
  const auto halve = [&] {
    // Half of 1e-39 is still a nonzero denormal in the default mode, but becomes 0 when denormals
    // are flushed.
    volatile float half = tiny * 0.5f;
    return static_cast<float>(half);
  };
  {
    ScopedFlushDenormals flush;
    EXPECT_EQ(halve(), 0.0f);
  }
  EXPECT_GT(halve(), 0.0f);  // the caller's mode comes back
}

TEST(SystemAudioDevice, JackServerIsTheDefaultDeviceAt48k) {
  QUIVERTANE_NEEDS_JACK();
  std::unique_ptr<AudioHost> host = make_system_audio_host();
  AudioDevicePtr device = host->default_output_device();
  ASSERT_NE(device, nullptr);
  Result<OutputConfig> config = device->default_output_config();
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(config->sample_rate, 48000u);
  EXPECT_GE(config->channels, 1u);
  EXPECT_EQ(config->format, SampleFormat::F32);

  std::atomic<size_t> samples{0};
  Result<AudioStreamPtr> stream = device->build_output_stream(
      *config,
      [&](void* out, size_t count) {
        std::fill_n(static_cast<float*>(out), count, 0.0f);
        samples += count;
      },
      [](const std::string&) {});
  ASSERT_TRUE(stream.ok()) << stream.error();
  ASSERT_TRUE((*stream)->play().ok());
  // A second call returns the same device pointer, so the device is probed once and shared.
  EXPECT_EQ(host->default_output_device(), device);  // probed once, for every stream

  // Each channel is a port of ours, wired to the server's playback port of that number.
  jack_client_t* look = jack_client_open("quivertane-test-look", JackNoStartServer, nullptr);
  ASSERT_NE(look, nullptr);
  const char** playback = jack_get_ports(look, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
  ASSERT_NE(playback, nullptr);
  // Stops at whichever ends first, the channel count or the null-terminated list of physical
  // ports.
  for (uint32_t c = 0; c < config->channels && playback[c]; ++c) {
    // Our client is "Quivertane", or numbered when another test's stream has that name.
    const std::string ours = ":outport " + std::to_string(c);
    bool wired = false;
    const char** feeds = jack_port_get_all_connections(look, jack_port_by_name(look, playback[c]));
    for (size_t i = 0; feeds && feeds[i]; ++i) {
      const std::string feed = feeds[i];
      // rfind at position 0 tests the prefix; the compare tests that the name ends in ":outport
      // c". The longer-than check keeps that compare within the string.
      wired = wired || (feed.rfind("Quivertane", 0) == 0 && feed.size() > ours.size() &&
                        feed.compare(feed.size() - ours.size(), ours.size(), ours) == 0);
    }
    if (feeds) jack_free(feeds);
    EXPECT_TRUE(wired) << "nothing of ours ends in \"" << ours << "\" on " << playback[c];
  }
  jack_free(playback);
  jack_client_close(look);

  // 500 ms at 48000 frames per second is 24000 frames; the bounds of 14400 to 38400 allow for
  // start-up and scheduling slack.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  stream.value().reset();  // stops and waits for the thread
  const size_t frames = samples.load() / config->channels;
  EXPECT_GT(frames, 48000u * 3 / 10);
  EXPECT_LT(frames, 48000u * 8 / 10);
  // Taken after the reset: the count must not grow over the next 50 ms.
  const size_t after = samples.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(samples.load(), after);  // nothing runs after the drop
}

TEST(SystemAudioDevice, LibraryErrorsComeBackAsText) {
  QUIVERTANE_NEEDS_JACK();
  std::unique_ptr<AudioHost> host = make_system_audio_host();
  AudioDevicePtr device = host->default_output_device();
  ASSERT_NE(device, nullptr);
  // JACK runs at its server's rate only; asking for another one fails inside the library.
  Result<AudioStreamPtr> stream =
      device->build_output_stream({44100, 2, SampleFormat::F32}, [](void*, size_t) {}, [](const std::string&) {});
  ASSERT_FALSE(stream.ok());
  EXPECT_FALSE(stream.error().empty());
  // An unsigned 16-bit format is refused as well.
  Result<AudioStreamPtr> unsigned_stream =
      device->build_output_stream({48000, 2, SampleFormat::U16}, [](void*, size_t) {}, [](const std::string&) {});
  EXPECT_FALSE(unsigned_stream.ok());
}

}  // namespace
}  // namespace quivertane
