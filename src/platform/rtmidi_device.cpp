// The MIDI device layer on RtMidi.
#include <RtMidi.h>

#include <atomic>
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
  RtMidiConnection(MidiCallback callback, std::shared_ptr<std::atomic<int>> open)
      : callback_(std::move(callback)), open_(std::move(open)) {
    ++*open_;
  }
  ~RtMidiConnection() override {
    // Closing waits for the back end's thread, so no callback runs after this.
    try {
      if (input_) input_->closePort();
    } catch (const RtMidiError&) {
    }
    input_.reset();
    --*open_;
  }
  static void trampoline(double timestamp, std::vector<unsigned char>* message, void* self) {
    if (!message || !self) return;
    static_cast<RtMidiConnection*>(self)->callback_(timestamp, message->data(), message->size());
  }
  void adopt(std::unique_ptr<RtMidiIn> input) { input_ = std::move(input); }

 private:
  MidiCallback callback_;  // declared first: it must outlive the input that calls it
  std::shared_ptr<std::atomic<int>> open_;
  std::unique_ptr<RtMidiIn> input_;
};

class RtMidiDevice : public MidiDevice {
 public:
  std::vector<std::optional<std::string>> input_ports() override {
    std::vector<std::optional<std::string>> names;
    auto input = take_input();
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
    // A listing is mostly followed by an opening (at start-up, and a choice in the menu, which
    // closes the old port first). Each input is a client of the sound server, so the one that
    // listed is kept for it. Not while a port is open: a second client would carry another name.
    if (!names.empty() && open_->load() == 0) spare_ = std::move(*input);
    return names;
  }

  Result<MidiConnectionPtr> open_input(size_t index, const std::string& name,
                                       MidiCallback callback) override {
    auto input = take_input();
    if (!input) return Error{input.error()};
    try {
      RtMidiIn& in = **input;
      if (index >= in.getPortCount() || in.getPortName(static_cast<unsigned>(index)) != name)
        return Error{MIDI_INVALID_PORT};
      auto connection = std::make_unique<RtMidiConnection>(std::move(callback), open_);
      in.setCallback(&RtMidiConnection::trampoline, connection.get());
      in.openPort(static_cast<unsigned>(index), INPUT_PORT_NAME);
      connection->adopt(std::move(*input));
      return MidiConnectionPtr(std::move(connection));
    } catch (const RtMidiError& e) {
      return Error{e.getMessage()};
    }
  }

 private:
  // The input the last listing kept, else a new one.
  Result<std::unique_ptr<RtMidiIn>> take_input() {
    if (spare_) return std::move(spare_);
    return factory_.make();
  }

  InputFactory factory_;
  std::unique_ptr<RtMidiIn> spare_;  // an input with no port open, kept from a listing
  std::shared_ptr<std::atomic<int>> open_ = std::make_shared<std::atomic<int>>(0);  // open connections
};

}  // namespace

MidiDevicePtr make_rtmidi_device() { return std::make_shared<RtMidiDevice>(); }

}  // namespace quivertane
