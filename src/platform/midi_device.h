#pragma once
// The MIDI device layer: input ports by name and open connections.
#include <memory>

namespace quivertane {

// An open MIDI input connection; dropping it closes the port.
class MidiConnection {
 public:
  virtual ~MidiConnection() = default;
};
using MidiConnectionPtr = std::unique_ptr<MidiConnection>;

}  // namespace quivertane
