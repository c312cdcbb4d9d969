// The MIDI device layer on RtMidi.
#include <RtMidi.h>

#include <memory>
#include <mutex>
#include <optional>

#include "platform/midi_device.h"

namespace quivertane {
namespace {

constexpr const char* CLIENT_NAME = "Quivertane MIDI";
constexpr const char* INPUT_PORT_NAME = "MIDI In";

// Left to itself RtMidi picks the ALSA sequencer and throws when there is none instead of
// falling back, so each back end is tried in turn and every error caught. The first that
// works is kept for the device's lifetime: the others' failures are noisy on standard error.
class InputFactory {
 public:
  Result<std::unique_ptr<RtMidiIn>> make() {
    std::lock_guard lock(mutex_);
    std::string last = "no MIDI back end available";
    for (RtMidi::Api api : {RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK}) {
      if (chosen_ && *chosen_ != api) continue;
      try {
        auto input = std::make_unique<RtMidiIn>(api, CLIENT_NAME);
        chosen_ = api;
        return input;
      } catch (const RtMidiError& e) {
        last = e.getMessage();
      }
    }
    return Error{last};
  }

 private:
  std::mutex mutex_;
  std::optional<RtMidi::Api> chosen_;
};

class RtMidiConnection : public MidiConnection {
 public:
  explicit RtMidiConnection(MidiCallback callback) : callback_(std::move(callback)) {}
  ~RtMidiConnection() override {
    // Closing waits for the back end's thread, so no callback runs after this.
    try {
      if (input_) input_->closePort();
    } catch (const RtMidiError&) {
    }
    input_.reset();
  }
  static void trampoline(double timestamp, std::vector<unsigned char>* message, void* self) {
    if (!message || !self) return;
    static_cast<RtMidiConnection*>(self)->callback_(timestamp, message->data(), message->size());
  }
  void adopt(std::unique_ptr<RtMidiIn> input) { input_ = std::move(input); }

 private:
  MidiCallback callback_;  // declared first: it must outlive the input that calls it
  std::unique_ptr<RtMidiIn> input_;
};

class RtMidiDevice : public MidiDevice {
 public:
  std::vector<std::optional<std::string>> input_ports() override {
    std::vector<std::optional<std::string>> names;
    auto input = factory_.make();
    if (!input) return names;
    try {
      const unsigned count = (*input)->getPortCount();
      for (unsigned i = 0; i < count; ++i) {
        try {
          names.emplace_back((*input)->getPortName(i));
        } catch (const RtMidiError&) {
          names.emplace_back(std::nullopt);
        }
      }
    } catch (const RtMidiError&) {
    }
    return names;
  }

  Result<MidiConnectionPtr> open_input(size_t index, const std::string& name,
                                       MidiCallback callback) override {
    auto input = factory_.make();
    if (!input) return Error{input.error()};
    try {
      RtMidiIn& in = **input;
      if (index >= in.getPortCount() || in.getPortName(static_cast<unsigned>(index)) != name)
        return Error{MIDI_INVALID_PORT};
      auto connection = std::make_unique<RtMidiConnection>(std::move(callback));
      in.setCallback(&RtMidiConnection::trampoline, connection.get());
      in.openPort(static_cast<unsigned>(index), INPUT_PORT_NAME);
      connection->adopt(std::move(*input));
      return MidiConnectionPtr(std::move(connection));
    } catch (const RtMidiError& e) {
      return Error{e.getMessage()};
    }
  }

 private:
  InputFactory factory_;
};

}  // namespace

MidiDevicePtr make_rtmidi_device() { return std::make_shared<RtMidiDevice>(); }

}  // namespace quivertane
