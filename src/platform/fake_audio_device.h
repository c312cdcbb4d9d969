#pragma once
// A fake audio device layer for tests: no sound, no thread. A test picks what the device
// reports and where it fails, then pulls buffers through a built stream's data callback.
//
// What it gives: no device; a device with any default configuration (16-bit, 0 or 6 channels);
// a configuration that cannot be read; a stream that cannot be built or cannot start;
// pulling buffers of any format; raising a stream error.
// What it does not: timing or a callback thread; the test calls the callbacks itself.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_device.h"

namespace quivertane {

// What the fake device reports and where it fails.
struct FakeAudioSpec {
  bool has_device = true;
  OutputConfig config{48000, 2, SampleFormat::F32};
  std::optional<std::string> config_error;  // default_output_config fails with this text
  std::optional<std::string> build_error;   // build_output_stream fails with this text
  std::optional<std::string> play_error;    // play fails with this text

  static FakeAudioSpec no_device();
  static FakeAudioSpec with_format(SampleFormat format);
  static FakeAudioSpec with_channels(uint32_t channels);
  static FakeAudioSpec failing_start(std::string text = "the fake stream cannot start");
};

// One stream the fake built; it stays readable after the stream is dropped.
class FakeStream {
 public:
  OutputConfig config;
  bool playing = false;
  bool dropped = false;

  // Runs the data callback for `frames` frames and returns the interleaved samples
  // (nothing once the stream is dropped). T must match config.format.
  template <class T>
  std::vector<T> pull(size_t frames) {
    std::vector<T> out(frames * config.channels);
    pull_into(out.data(), out.size());
    return out;
  }
  // Runs the data callback over a buffer of `count` samples the caller owns.
  void pull_into(void* samples, size_t count);
  // Runs the error callback with `text`.
  void raise_error(const std::string& text);

  AudioDataCallback data;
  AudioErrorCallback error;
};
using FakeStreamPtr = std::shared_ptr<FakeStream>;

class FakeAudioHost final : public AudioHost {
 public:
  explicit FakeAudioHost(FakeAudioSpec spec = {});
  AudioDevicePtr default_output_device() override;

  // Every stream built so far, oldest first, running or dropped.
  const std::vector<FakeStreamPtr>& streams() const { return *streams_; }
  // The spec in force; a test may change it between calls.
  FakeAudioSpec& spec() { return *spec_; }

 private:
  std::shared_ptr<FakeAudioSpec> spec_;
  std::shared_ptr<std::vector<FakeStreamPtr>> streams_;
};

}  // namespace quivertane
