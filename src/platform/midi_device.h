#pragma once
// The MIDI device layer: input ports by name and open connections.
//
// It does: list the input ports in device order (a name that cannot be read is absent),
// open one port with a callback that runs on the layer's own thread for every incoming
// message, close it when the connection is dropped.
// It does not: output, virtual ports, time stamps we rely on, system exclusive or timing
// messages (filtered out), hot-plug notifications, or reconnecting by itself.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/result.h"

namespace quivertane {

// Our own error text when a port vanished or changed between listing and opening.
inline constexpr const char* MIDI_INVALID_PORT = "invalid port";

// Called on the layer's thread for every message: time stamp (seconds, unused), the bytes.
// It must not block: on some back ends it runs inside the sound server's real-time cycle.
using MidiCallback = std::function<void(double timestamp, const uint8_t* bytes, size_t size)>;

// An open MIDI input connection; dropping it closes the port and stops its callbacks.
class MidiConnection {
 public:
  virtual ~MidiConnection() = default;
};
using MidiConnectionPtr = std::unique_ptr<MidiConnection>;

class MidiDevice {
 public:
  virtual ~MidiDevice() = default;
  // The input ports present now, in device order; unreadable names are absent.
  virtual std::vector<std::optional<std::string>> input_ports() = 0;
  // Opens port `index` if it still carries `name` (else MIDI_INVALID_PORT); otherwise the
  // error text is the device library's own.
  virtual Result<MidiConnectionPtr> open_input(size_t index, const std::string& name,
                                               MidiCallback callback) = 0;
};
using MidiDevicePtr = std::shared_ptr<MidiDevice>;

// The machine's MIDI input (RtMidi: the ALSA sequencer, else JACK). Never fails: without
// any usable back end it lists no ports.
MidiDevicePtr make_rtmidi_device();

}  // namespace quivertane
