// The audio device layer: JACK directly when its server runs (platform/jack_output.h), else
// PulseAudio directly (platform/pulse_output.h), else RtAudio. RtAudio throws; every call into it is wrapped here and its message becomes our
// error text.
#include <rtaudio/RtAudio.h>

#include <array>
#include <atomic>
#include <exception>
#include <string>
#include <vector>

#include "platform/audio_device.h"
#include "platform/jack_output.h"
#include "platform/pulse_output.h"

namespace quivertane {

const char* sample_format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8: return "i8";
    case SampleFormat::I16: return "i16";
    case SampleFormat::I24: return "i24";
    case SampleFormat::I32: return "i32";
    case SampleFormat::U8: return "u8";
    case SampleFormat::U16: return "u16";
    case SampleFormat::F32: return "f32";
    case SampleFormat::F64: return "f64";
  }
  return "unknown";
}

namespace {

// Asked of the device when a stream is built.
constexpr unsigned int DEFAULT_BUFFER_FRAMES = 512;
// The stream's name where the sound server shows one.
constexpr const char* CLIENT_NAME = "Quivertane";

std::string exception_text(const std::exception& e) {
  std::string text = e.what();
  // RtAudio wraps its messages in line breaks for its own printing.
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  while (!text.empty() && (text.front() == '\n' || text.front() == ' ')) text.erase(text.begin());
  return text.empty() ? std::string("unknown audio error") : text;
}

Result<RtAudioFormat> rtaudio_format(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8: return RTAUDIO_SINT8;
    case SampleFormat::I16: return RTAUDIO_SINT16;
    case SampleFormat::I24: return RTAUDIO_SINT24;
    case SampleFormat::I32: return RTAUDIO_SINT32;
    case SampleFormat::F32: return RTAUDIO_FLOAT32;
    case SampleFormat::F64: return RTAUDIO_FLOAT64;
    case SampleFormat::U8:
    case SampleFormat::U16: break;
  }
  return Error{std::string("RtAudio has no ") + sample_format_name(format) + " sample format"};
}

class RtAudioStream;

// RtAudio's error callback is a bare function pointer without user data, so each open stream
// borrows one of a few fixed trampolines; the slot tells the trampoline whose callback to call.
constexpr size_t ERROR_SLOTS = 8;
std::array<std::atomic<RtAudioStream*>, ERROR_SLOTS> error_slots{};

class RtAudioStream final : public AudioStream {
 public:
  RtAudioStream(RtAudio::Api api, uint32_t channels, AudioDataCallback data, AudioErrorCallback error)
      : audio_(api), channels_(channels), data_(std::move(data)), error_(std::move(error)) {
    audio_.showWarnings(false);
  }

  ~RtAudioStream() override {
    quiet_ = true;  // errors while closing are nobody's concern any more
    try {
      // Abort, not stop: a stop waits for the callback to drain one more buffer, and a
      // server that went away without telling us never calls it again.
      if (audio_.isStreamRunning()) audio_.abortStream();
      if (audio_.isStreamOpen()) audio_.closeStream();
    } catch (const std::exception&) {
      // Dropping never fails; the device is gone either way.
    }
    release_slot();
  }

  Status open(unsigned int device, const OutputConfig& config, RtAudioFormat format) {
    RtAudio::StreamParameters params;
    params.deviceId = device;
    params.nChannels = config.channels;
    params.firstChannel = 0;
    RtAudio::StreamOptions options;
    options.streamName = CLIENT_NAME;
    unsigned int frames = DEFAULT_BUFFER_FRAMES;
    try {
      audio_.openStream(&params, nullptr, format, config.sample_rate, &frames, &RtAudioStream::on_data, this,
                        &options, claim_slot());
    } catch (const std::exception& e) {
      release_slot();
      return Error{exception_text(e)};
    }
    return ok_status();
  }

  Status play() override {
    // Once a stream has an error callback, RtAudio reports a failed start through it instead
    // of throwing; catch that report here so the caller gets it as the start's result.
    start_error_.clear();
    starting_ = true;
    try {
      audio_.startStream();
    } catch (const std::exception& e) {
      starting_ = false;
      return Error{exception_text(e)};
    }
    starting_ = false;
    if (!start_error_.empty()) return Error{start_error_};
    if (!audio_.isStreamRunning()) return Error{"the audio stream did not start"};
    return ok_status();
  }

  template <size_t I>
  static void on_error(RtAudioError::Type type, const std::string& text) {
    if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING) return;
    RtAudioStream* s = error_slots[I].load(std::memory_order_acquire);
    if (!s || s->quiet_) return;
    if (s->starting_) {
      if (s->start_error_.empty()) s->start_error_ = text;
      return;
    }
    if (s->failed_.exchange(true, std::memory_order_acq_rel)) return;  // said once
    if (s->error_) s->error_(text);
  }

 private:
  static int on_data(void* output, void*, unsigned int frames, double, RtAudioStreamStatus, void* user) {
    auto* s = static_cast<RtAudioStream*>(user);
    // A failed stream renders nothing more and asks RtAudio to abort it: nothing would hear it.
    if (s->failed_.load(std::memory_order_acquire)) return 2;
    s->data_(output, static_cast<size_t>(frames) * s->channels_);
    return 0;
  }

  RtAudioErrorCallback claim_slot() {
    static constexpr std::array<RtAudioErrorCallback, ERROR_SLOTS> trampolines = {
        &on_error<0>, &on_error<1>, &on_error<2>, &on_error<3>,
        &on_error<4>, &on_error<5>, &on_error<6>, &on_error<7>};
    for (size_t i = 0; i < ERROR_SLOTS; ++i) {
      RtAudioStream* expected = nullptr;
      if (error_slots[i].compare_exchange_strong(expected, this, std::memory_order_acq_rel)) {
        slot_ = static_cast<int>(i);
        return trampolines[i];
      }
    }
    return nullptr;  // all taken: RtAudio then reports errors by itself
  }

  void release_slot() {
    if (slot_ >= 0) error_slots[static_cast<size_t>(slot_)].store(nullptr, std::memory_order_release);
    slot_ = -1;
  }

  RtAudio audio_;
  uint32_t channels_;
  AudioDataCallback data_;
  AudioErrorCallback error_;
  int slot_ = -1;
  std::atomic<bool> starting_{false}, quiet_{false}, failed_{false};
  std::string start_error_;  // written only while starting, on the starting thread
};

class RtAudioDevice final : public AudioDevice {
 public:
  RtAudioDevice(RtAudio::Api api, unsigned int id, RtAudio::DeviceInfo info)
      : api_(api), id_(id), info_(std::move(info)) {}

  Result<OutputConfig> default_output_config() override {
    if (!info_.probed) return Error{"the output device \"" + info_.name + "\" could not be probed"};
    OutputConfig config;
    config.sample_rate = info_.preferredSampleRate;
    if (config.sample_rate == 0 && !info_.sampleRates.empty()) config.sample_rate = info_.sampleRates.back();
    if (config.sample_rate == 0) return Error{"the output device \"" + info_.name + "\" reports no sample rate"};
    config.channels = info_.outputChannels;
    // RtAudio converts from 32-bit float to whatever the hardware takes, so that is the
    // format every device offers here.
    config.format = SampleFormat::F32;
    return config;
  }

  Result<AudioStreamPtr> build_output_stream(const OutputConfig& config, AudioDataCallback data,
                                             AudioErrorCallback error) override {
    Result<RtAudioFormat> format = rtaudio_format(config.format);
    if (!format) return Error{format.error()};
    try {
      auto stream = std::make_unique<RtAudioStream>(api_, config.channels, std::move(data), std::move(error));
      Status opened = stream->open(id_, config, *format);
      if (!opened) return Error{opened.error()};
      return AudioStreamPtr(std::move(stream));
    } catch (const std::exception& e) {
      return Error{exception_text(e)};
    }
  }

 private:
  RtAudio::Api api_;
  unsigned int id_;
  RtAudio::DeviceInfo info_;
};

// The first compiled API other than JACK that has a device, and its default output device.
AudioDevicePtr probe_rtaudio_device() {
  std::vector<RtAudio::Api> apis;
  RtAudio::getCompiledApi(apis);
  for (RtAudio::Api api : apis) {
    // JACK and PulseAudio are asked directly, before any other.
    if (api == RtAudio::UNIX_JACK || api == RtAudio::LINUX_PULSE) continue;
    try {
      RtAudio probe(api);
      probe.showWarnings(false);
      const unsigned int count = probe.getDeviceCount();
      if (count == 0) continue;
      unsigned int id = probe.getDefaultOutputDevice();
      RtAudio::DeviceInfo info = probe.getDeviceInfo(id);
      // Some APIs name no default (RtAudio then says device 0, which may be input only):
      // take the first device that has outputs instead.
      for (unsigned int i = 0; i < count && info.outputChannels == 0; ++i) {
        info = probe.getDeviceInfo(i);
        id = i;
      }
      if (info.outputChannels == 0) return nullptr;
      return std::make_shared<RtAudioDevice>(api, id, std::move(info));
    } catch (const std::exception&) {
      return nullptr;
    }
  }
  return nullptr;
}

// Probes once and answers every later ask from that probe: start-up asks for the default
// device three times (the rate, the engine stream, the metronome stream), and each probe of a
// sound server is a round trip that a busy machine makes slow.
class SystemAudioHost final : public AudioHost {
 public:
  AudioDevicePtr default_output_device() override {
    if (!probed_) {
      probed_ = true;
      device_ = probe_jack_output_device();
      if (!device_) device_ = probe_pulse_output_device();
      if (!device_) device_ = probe_rtaudio_device();
    }
    return device_;
  }

 private:
  bool probed_ = false;
  AudioDevicePtr device_;
};

}  // namespace

std::unique_ptr<AudioHost> make_system_audio_host() { return std::make_unique<SystemAudioHost>(); }

}  // namespace quivertane
