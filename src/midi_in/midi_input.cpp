#include "midi_in/midi_input.h"

#include <vector>

#include "midi_in/midi_input_state.h"

namespace quivertane {

std::optional<MidiInEvent> parse_midi_message(const uint8_t* bytes, size_t size) {
  if (size < 3 || !bytes) return std::nullopt;
  const uint8_t kind = bytes[0] & 0xF0;  // the low nibble is the channel: every one is taken
  if (kind != 0x80 && kind != 0x90) return std::nullopt;
  // Data bytes have the top bit clear. One that has it set is no key or velocity (it would
  // become key 200 or a velocity above 1): the message is damaged and plays nothing.
  if ((bytes[1] | bytes[2]) & 0x80) return std::nullopt;
  const uint8_t key = bytes[1];
  if (kind == 0x90) {
    if (bytes[2] == 0) return MidiNoteOff{key};
    return MidiNoteOn{key, static_cast<float>(bytes[2]) / 127.0f};
  }
  return MidiNoteOff{key};
}

void midi_input_callback(const MidiEventSender& events, RepaintHandle* repaint, double,
                         const uint8_t* bytes, size_t size) {
  const std::optional<MidiInEvent> event = parse_midi_message(bytes, size);
  if (!event) return;
  events.send(*event);  // a gone receiver drops the event
  if (repaint) repaint->request_repaint();
}

void refresh_midi_inputs(MidiInputState& state) {
  std::vector<std::string> names;
  if (state.device)
    for (auto& name : state.device->input_ports())
      if (name) names.push_back(std::move(*name));
  state.port_names = std::move(names);
}

Status connect_midi_input(MidiInputState& state, const std::string& name) {
  // A failed attempt must leave no port connected, so the old one goes first.
  state.connection.reset();
  state.connected_port.reset();
  if (!state.device) return Error{"device not found"};
  const std::vector<std::optional<std::string>> ports = state.device->input_ports();
  size_t index = 0;
  while (index < ports.size() && ports[index] != name) ++index;
  if (index == ports.size()) return Error{"device not found"};
  MidiCallback callback = [events = state.events_tx, repaint = state.gui_context](
                              double timestamp, const uint8_t* bytes, size_t size) {
    midi_input_callback(events, repaint.get(), timestamp, bytes, size);
  };
  Result<MidiConnectionPtr> opened = state.device->open_input(index, name, std::move(callback));
  if (!opened) return Error{opened.error()};
  state.connection = std::move(*opened);
  state.connected_port = name;
  return ok_status();
}

void connect_first_midi_input(MidiInputState& state) {
  refresh_midi_inputs(state);
  if (!state.port_names.empty()) (void)connect_midi_input(state, std::string(state.port_names.front()));
}

}  // namespace quivertane
