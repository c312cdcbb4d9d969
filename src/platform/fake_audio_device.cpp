/*
 * Implements the test audio layer. The host hands out a fresh device on every call, and all of
 * them share one spec and one stream list, so a test's later spec edits reach devices already
 * made. Building a stream records a FakeStream in that list and returns a handle. The test drives
 * the FakeStream directly, and dropping the handle marks it dropped and clears its callbacks,
 * after which pulls and raised errors do nothing.
 */
#include "platform/fake_audio_device.h"

namespace quivertane {

// Each factory starts from the defaults (48000 Hz, 2 channels, F32, no errors) and changes one
// field.
FakeAudioSpec FakeAudioSpec::no_device() {
  FakeAudioSpec s;
  s.has_device = false;
  return s;
}

FakeAudioSpec FakeAudioSpec::with_format(SampleFormat format) {
  FakeAudioSpec s;
  s.config.format = format;
  return s;
}

FakeAudioSpec FakeAudioSpec::with_channels(uint32_t channels) {
  FakeAudioSpec s;
  s.config.channels = channels;
  return s;
}

FakeAudioSpec FakeAudioSpec::failing_start(std::string text) {
  FakeAudioSpec s;
  s.play_error = std::move(text);
  return s;
}

// The dropped check makes a pull after the handle is gone do nothing; the buffer keeps what the
// caller put there, so pull returns zeros.
void FakeStream::pull_into(void* samples, size_t count) {
  if (!dropped && data) data(samples, count);
}

void FakeStream::raise_error(const std::string& text) {
  if (!dropped && error) error(text);
}

namespace {

class FakeStreamHandle final : public AudioStream {
 public:
  FakeStreamHandle(std::shared_ptr<FakeAudioSpec> spec, FakeStreamPtr stream)
      : spec_(std::move(spec)), stream_(std::move(stream)) {}
  ~FakeStreamHandle() override {
    stream_->playing = false;
    stream_->dropped = true;
    // The callbacks own clones of shared state; a real stream frees them when it closes.
    stream_->data = nullptr;
    stream_->error = nullptr;
  }
  Status play() override {
    // The shared spec is read at call time, so a test may set play_error after the stream was
    // built.
    if (spec_->play_error) return Error{*spec_->play_error};
    stream_->playing = true;
    return ok_status();
  }

 private:
  std::shared_ptr<FakeAudioSpec> spec_;
  FakeStreamPtr stream_;
};

class FakeDevice final : public AudioDevice {
 public:
  FakeDevice(std::shared_ptr<FakeAudioSpec> spec, std::shared_ptr<std::vector<FakeStreamPtr>> streams)
      : spec_(std::move(spec)), streams_(std::move(streams)) {}

  Result<OutputConfig> default_output_config() override {
    if (spec_->config_error) return Error{*spec_->config_error};
    return spec_->config;
  }

  Result<AudioStreamPtr> build_output_stream(const OutputConfig& config, AudioDataCallback data,
                                             AudioErrorCallback error) override {
    if (spec_->build_error) return Error{*spec_->build_error};
    auto stream = std::make_shared<FakeStream>();
    stream->config = config;
    stream->data = std::move(data);
    stream->error = std::move(error);
    // The stream is recorded before any play, so it shows in streams() even when it never starts.
    streams_->push_back(stream);
    return AudioStreamPtr(std::make_unique<FakeStreamHandle>(spec_, stream));
  }

 private:
  std::shared_ptr<FakeAudioSpec> spec_;
  std::shared_ptr<std::vector<FakeStreamPtr>> streams_;
};

}  // namespace

FakeAudioHost::FakeAudioHost(FakeAudioSpec spec)
    : spec_(std::make_shared<FakeAudioSpec>(std::move(spec))),
      streams_(std::make_shared<std::vector<FakeStreamPtr>>()) {}

AudioDevicePtr FakeAudioHost::default_output_device() {
  if (!spec_->has_device) return nullptr;
  return std::make_shared<FakeDevice>(spec_, streams_);
}

}  // namespace quivertane
