#pragma once
// The application's part for MIDI input: the event channel from the MIDI callback, the port
// list and the one connection.
#include <optional>
#include <string>
#include <vector>

#include "midi_in/midi_channel.h"
#include "platform/midi_device.h"
#include "platform/repaint.h"

namespace quivertane {

struct MidiInputState {
  RepaintHandlePtr gui_context;
  MidiEventSender events_tx;  // lock-free: the MIDI callback must never wait on the GUI
  MidiEventReceiver events_rx;
  MidiDevicePtr device;  // the device layer in use (the fake in tests); none lists no ports
  MidiConnectionPtr connection;
  std::vector<std::string> port_names;
  std::optional<std::string> connected_port;
};

}  // namespace quivertane
