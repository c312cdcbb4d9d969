#include "platform/jack_output.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace quivertane {
namespace {

// The client name, which is also the prefix of our port names.
constexpr const char* CLIENT_NAME = "Quivertane";
// The longest period a JACK server runs at. The interleaved buffer holds it from the start, so
// the process callback never allocates, whatever period the server switches to.
constexpr jack_nframes_t MAX_PERIOD = 8192;

// libjack prints every failed attempt to reach a server on standard error; no server is an
// answer here, not a fault.
void silent(const char*) {}

jack_client_t* open_client() {
  jack_set_error_function(&silent);
  jack_status_t status{};
  return jack_client_open(CLIENT_NAME, JackNoStartServer, &status);
}

std::vector<std::string> playback_ports(jack_client_t* client) {
  std::vector<std::string> names;
  const char** ports =
      jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
  if (!ports) return names;
  for (size_t i = 0; ports[i]; ++i) names.emplace_back(ports[i]);
  jack_free(ports);
  return names;
}

class JackStream final : public AudioStream {
 public:
  JackStream(jack_client_t* client, std::vector<std::string> targets, AudioDataCallback data,
             AudioErrorCallback error)
      : client_(client), targets_(std::move(targets)), data_(std::move(data)), error_(std::move(error)) {}

  ~JackStream() override {
    quiet_ = true;  // a shutdown while closing is nobody's concern any more
    jack_client_close(client_);  // deactivates first: no callback runs after this
  }

  // Registers the ports and the callbacks; the stream stays silent until play.
  Status prepare(uint32_t channels) {
    interleaved_.assign(static_cast<size_t>(MAX_PERIOD) * channels, 0.0f);
    for (uint32_t i = 0; i < channels; ++i) {
      const std::string name = "outport " + std::to_string(i);
      jack_port_t* port = jack_port_register(client_, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
      if (!port) return Error{"the JACK server refused the port \"" + name + "\""};
      ports_.push_back(port);
    }
    if (jack_set_process_callback(client_, &JackStream::on_process, this) != 0)
      return Error{"the JACK server refused the stream's callback"};
    jack_on_info_shutdown(client_, &JackStream::on_shutdown, this);
    return ok_status();
  }

  Status play() override {
    if (jack_activate(client_) != 0) return Error{"the JACK server did not start the stream"};
    // A refused connection leaves that port unconnected; the stream runs all the same.
    for (size_t i = 0; i < ports_.size() && i < targets_.size(); ++i)
      (void)jack_connect(client_, jack_port_name(ports_[i]), targets_[i].c_str());
    return ok_status();
  }

 private:
  static int on_process(jack_nframes_t frames, void* self) {
    auto* s = static_cast<JackStream*>(self);
    const size_t channels = s->ports_.size();
    if (frames > MAX_PERIOD) {  // no server runs this long a period; silence rather than overrun
      for (jack_port_t* port : s->ports_)
        std::fill_n(static_cast<float*>(jack_port_get_buffer(port, frames)), frames, 0.0f);
      return 0;
    }
    const float* interleaved = s->interleaved_.data();
    s->data_(s->interleaved_.data(), static_cast<size_t>(frames) * channels);
    for (size_t c = 0; c < channels; ++c) {
      auto* out = static_cast<float*>(jack_port_get_buffer(s->ports_[c], frames));
      for (jack_nframes_t f = 0; f < frames; ++f) out[f] = interleaved[f * channels + c];
    }
    return 0;
  }

  static void on_shutdown(jack_status_t, const char* reason, void* self) {
    auto* s = static_cast<JackStream*>(self);
    if (s->quiet_ || !s->error_) return;
    s->error_(std::string("the JACK server closed the stream: ") +
              (reason && *reason ? reason : "no reason given"));
  }

  jack_client_t* client_;
  std::vector<std::string> targets_;  // the playback ports, one per channel
  AudioDataCallback data_;
  AudioErrorCallback error_;
  std::vector<jack_port_t*> ports_;
  std::vector<float> interleaved_;  // what the data callback fills, MAX_PERIOD frames
  std::atomic<bool> quiet_{false};
};

class JackDevice final : public AudioDevice {
 public:
  JackDevice(jack_client_t* probe, uint32_t rate, std::vector<std::string> targets)
      : spare_(probe), rate_(rate), targets_(std::move(targets)) {}
  ~JackDevice() override {
    if (jack_client_t* spare = spare_.exchange(nullptr)) jack_client_close(spare);
  }

  Result<OutputConfig> default_output_config() override {
    return OutputConfig{rate_, static_cast<uint32_t>(targets_.size()), SampleFormat::F32};
  }

  Result<AudioStreamPtr> build_output_stream(const OutputConfig& config, AudioDataCallback data,
                                             AudioErrorCallback error) override {
    if (config.format != SampleFormat::F32)
      return Error{std::string("JACK streams take f32 samples, not ") + sample_format_name(config.format)};
    if (config.channels == 0) return Error{"an output stream needs at least one channel"};
    // The first stream keeps the client that found the server.
    jack_client_t* client = spare_.exchange(nullptr);
    if (!client) client = open_client();
    if (!client) return Error{"the JACK server cannot be reached"};
    const jack_nframes_t server_rate = jack_get_sample_rate(client);
    if (server_rate != config.sample_rate) {
      jack_client_close(client);
      return Error{"the JACK server runs at " + std::to_string(server_rate) + " Hz, not " +
                   std::to_string(config.sample_rate) + " Hz"};
    }
    auto stream = std::make_unique<JackStream>(client, targets_, std::move(data), std::move(error));
    Status prepared = stream->prepare(config.channels);
    if (!prepared) return Error{prepared.error()};  // dropping the stream closes its client
    return AudioStreamPtr(std::move(stream));
  }

 private:
  std::atomic<jack_client_t*> spare_;  // the probe's client until a stream takes it
  uint32_t rate_;
  std::vector<std::string> targets_;
};

}  // namespace

AudioDevicePtr probe_jack_output_device() {
  jack_client_t* client = open_client();
  if (!client) return nullptr;
  std::vector<std::string> targets = playback_ports(client);
  if (targets.empty()) {
    jack_client_close(client);
    return nullptr;
  }
  return std::make_shared<JackDevice>(client, jack_get_sample_rate(client), std::move(targets));
}

}  // namespace quivertane
