#pragma once
// A MIDI device layer for tests: ports are a list the test sets, opening can be refused
// with a given text, and messages are delivered by the test on its own thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/midi_device.h"

namespace quivertane {

class FakeMidiDevice : public MidiDevice {
 public:
  FakeMidiDevice();
  std::vector<std::optional<std::string>> input_ports() override;
  Result<MidiConnectionPtr> open_input(size_t index, const std::string& name,
                                       MidiCallback callback) override;

  // Replaces the port list.
  void set_ports(std::vector<std::optional<std::string>> ports);
  // While set, opening fails with this text (the library's own errors, e.g. a port in use).
  void set_open_error(std::optional<std::string> text);
  // Runs inside open_input before the port is checked: lets a test change the ports there.
  void set_before_open(std::function<void()> hook);
  // Delivers one message to every open connection of port `index`, as the layer's thread would.
  void deliver(size_t index, std::vector<uint8_t> bytes, double timestamp = 0.0);
  // Connections open now, and opens that succeeded so far.
  size_t open_count() const;
  size_t opens() const;

  struct State;  // shared with the connections, which may outlive the device

 private:
  std::shared_ptr<State> state_;
};

}  // namespace quivertane
