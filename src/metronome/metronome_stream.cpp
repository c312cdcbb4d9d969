/*
 * Opens the default output device and builds a clock for its channel count and sample rate. The
 * clock is wrapped in a data callback typed for the device's sample format. A missing device, an
 * unreadable configuration or an unsupported format returns an error instead of a stream.
 */
#include "metronome/metronome_stream.h"

namespace quivertane {

namespace {

template <class T>
AudioDataCallback clock_callback(MetronomeClock clock) {
  // The lambda owns its clock by value and is mutable, so beat and click state carry over between
  // buffers.
  return [clock = std::move(clock)](void* samples, size_t count) mutable {
    metronome_audio_callback(clock, static_cast<T*>(samples), count);
  };
}

}  // namespace

Result<AudioStreamPtr> open_metronome_stream(AudioHost& host, const MetronomeSharedPtr& shared,
                                             AudioErrorCallback on_error) {
  AudioDevicePtr device = host.default_output_device();
  if (!device) return Error{"No audio output device"};
  Result<OutputConfig> config = device->default_output_config();
  if (!config) return Error{config.error()};

  MetronomeClock clock = make_metronome_clock(shared, config->channels, static_cast<float>(config->sample_rate));
  AudioDataCallback data;
  switch (config->format) {
    case SampleFormat::F32: data = clock_callback<float>(std::move(clock)); break;
    case SampleFormat::I16: data = clock_callback<int16_t>(std::move(clock)); break;
    case SampleFormat::U16: data = clock_callback<uint16_t>(std::move(clock)); break;
    // Any format other than the three handled returns an error before a stream is started.
    default: return Error{std::string("Unsupported sample format: ") + sample_format_name(config->format)};
  }

  return start_output_stream(*device, *config, std::move(data), std::move(on_error));
}

}  // namespace quivertane
