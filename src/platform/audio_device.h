#pragma once
// The audio device layer: the default output device and interleaved output streams.
//
// What it gives:
//  - the default output device of the system, or none;
//  - that device's default configuration (rate, channel count, sample format);
//  - an output stream built from a configuration with a data and an error callback;
//  - starting a stream; dropping it stops it and waits for its thread;
//  - buffering short enough for live notes: JACK's period, about 28 ms on PulseAudio (longer
//    after the stream ran dry, up to 38 ms), RtAudio's default on ALSA.
// What it does not: input, device lists or choice, latency settings, format conversion.
// Every failure comes back as a text; no exception leaves this layer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/result.h"

namespace quivertane {

// Sample formats a device may report or a stream may use.
enum class SampleFormat { I8, I16, I24, I32, U8, U16, F32, F64 };

// The short name of a format as this layer writes it in texts ("f32", "i16", "u16", ...).
const char* sample_format_name(SampleFormat format);

// A device's default output configuration, and what a stream is built with.
struct OutputConfig {
  uint32_t sample_rate = 44100;  // Hz
  uint32_t channels = 2;         // samples per interleaved frame
  SampleFormat format = SampleFormat::F32;
};

// Fills `count` interleaved samples of the stream's format at `samples`; runs on the stream's
// audio thread, so it must not allocate, lock or do I/O.
using AudioDataCallback = std::function<void(void* samples, size_t count)>;
// Hears a stream failure (device gone, stream invalidated) with the layer's text of it.
using AudioErrorCallback = std::function<void(const std::string& text)>;

// An output stream; dropping it stops the stream and waits for its thread.
class AudioStream {
 public:
  virtual ~AudioStream() = default;
  // Starts the data callbacks.
  virtual Status play() = 0;
};
using AudioStreamPtr = std::unique_ptr<AudioStream>;

// One output device.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // The device's default output configuration.
  virtual Result<OutputConfig> default_output_config() = 0;
  // Builds a stopped stream at the device's default buffer size.
  virtual Result<AudioStreamPtr> build_output_stream(const OutputConfig& config, AudioDataCallback data,
                                                     AudioErrorCallback error) = 0;
};
using AudioDevicePtr = std::shared_ptr<AudioDevice>;

// The system's audio devices.
class AudioHost {
 public:
  virtual ~AudioHost() = default;
  // The default output device, or null when there is none.
  virtual AudioDevicePtr default_output_device() = 0;
};

// Builds a stream on `device` and starts it; a stream that will not start is dropped again.
Result<AudioStreamPtr> start_output_stream(AudioDevice& device, const OutputConfig& config, AudioDataCallback data,
                                           AudioErrorCallback error);

// The host over the system's sound servers and drivers (JACK, PulseAudio or ALSA, first with a
// device). It probes at the first ask and answers every later one with that device.
std::unique_ptr<AudioHost> make_system_audio_host();

}  // namespace quivertane
