// The MIDI device layer on RtMidi.
#include <RtMidi.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <unistd.h>

#include "platform/midi_device.h"

namespace quivertane {
namespace {

constexpr const char* CLIENT_NAME = "Quivertane MIDI";
constexpr const char* INPUT_PORT_NAME = "MIDI In";

// Where the library's thread finds the callback of the connection open on an input. With
// JACK that thread runs from the moment the input is made, so the slot is made before the
// input and handed to the library at once; a connection's callback, built later on another
// thread, reaches it only through the atomic (released once built, acquired before the call).
struct CallbackSlot {
  std::atomic<const MidiCallback*> callback{nullptr};
  static void trampoline(double timestamp, std::vector<unsigned char>* message, void* self) {
    if (!message || !self) return;
    const MidiCallback* callback =
        static_cast<CallbackSlot*>(self)->callback.load(std::memory_order_acquire);
    if (callback) (*callback)(timestamp, message->data(), message->size());
  }
};

// An input of the library with its callback slot.
struct Input {
  std::unique_ptr<CallbackSlot> slot;  // declared first: it must outlive the input that reads it
  std::unique_ptr<RtMidiIn> in;
};

// Where the ALSA sequencer can be opened at all: without its device the library's attempt
// only prints two lines of errors on standard error at every start.
bool alsa_sequencer_present() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

// Left to itself RtMidi picks the ALSA sequencer and throws when there is none instead of
// falling back, so each back end is tried in turn and every error caught. The first that
// works is kept for the device's lifetime: the others' failures are noisy on standard error.
class InputFactory {
 public:
  Result<Input> make() {
    std::lock_guard lock(mutex_);
    std::string last = "no MIDI back end available";
    for (RtMidi::Api api : {RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK}) {
      if (chosen_ && *chosen_ != api) continue;
      if (!chosen_ && api == RtMidi::LINUX_ALSA && !alsa_sequencer_present()) continue;
      try {
        Input input{std::make_unique<CallbackSlot>(), nullptr};
        input.in = std::make_unique<RtMidiIn>(api, CLIENT_NAME);
        input.in->setCallback(&CallbackSlot::trampoline, input.slot.get());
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
      if (input_.in) input_.in->closePort();
    } catch (const RtMidiError&) {
    }
    input_.in.reset();  // before the slot it reads
    --*open_;
  }
  // The input's thread calls this connection's callback from now on.
  void adopt(Input input) {
    input_ = std::move(input);
    input_.slot->callback.store(&callback_, std::memory_order_release);
  }

 private:
  MidiCallback callback_;  // declared first: it must outlive the input that calls it
  std::shared_ptr<std::atomic<int>> open_;
  Input input_;
};

class RtMidiDevice : public MidiDevice {
 public:
  std::vector<std::optional<std::string>> input_ports() override {
    std::vector<std::optional<std::string>> names;
    auto input = take_input();
    if (!input) return names;
    try {
      const unsigned count = input->in->getPortCount();
      for (unsigned i = 0; i < count; ++i) {
        try {
          names.emplace_back(input->in->getPortName(i));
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
      RtMidiIn& in = *input->in;
      if (index >= in.getPortCount() || in.getPortName(static_cast<unsigned>(index)) != name)
        return Error{MIDI_INVALID_PORT};
      auto connection = std::make_unique<RtMidiConnection>(std::move(callback), open_);
      connection->adopt(std::move(*input));
      in.openPort(static_cast<unsigned>(index), INPUT_PORT_NAME);
      return MidiConnectionPtr(std::move(connection));
    } catch (const RtMidiError& e) {
      return Error{e.getMessage()};
    }
  }

 private:
  // The input the last listing kept, else a new one.
  Result<Input> take_input() {
    if (spare_.in) return std::exchange(spare_, {});
    return factory_.make();
  }

  InputFactory factory_;
  Input spare_;  // an input with no port open, kept from a listing
  std::shared_ptr<std::atomic<int>> open_ = std::make_shared<std::atomic<int>>(0);  // open connections
};

}  // namespace

MidiDevicePtr make_rtmidi_device() { return std::make_shared<RtMidiDevice>(); }

}  // namespace quivertane
