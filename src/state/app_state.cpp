#include "state/app_state.h"

namespace quivertane {

AppState::~AppState() {
  // Members would otherwise go in reverse order of declaration; the order below is the
  // one the threads rely on (a stream stops, then its peers, then the channels).
  project = Project{};
  audio_output.engine.reset();
  audio_output.error.reset();
  audio_output.analyzer.reset();
  audio_output.stream.reset();  // stops the engine stream and waits for its thread
  audio_output.loss.reset();
  project_path.reset();
  undo_stack.clear();
  redo_stack.clear();
  selected_notes.clear();
  held_keys.clear();
  status.clear();
  meter_levels.clear();
  metronome.shared.reset();
  metronome.stream.reset();  // stops the metronome stream
  metronome.loss.reset();
  metronome.error.reset();
  clipboard = Clipboard{};
  gesture = Gesture{};
  mcp_requests.reset();  // the MCP thread's next request then fails and its loop ends
  record = RecordState{};
  midi_input.gui_context.reset();
  midi_input.events_tx = MidiEventSender{};
  midi_input.events_rx = MidiEventReceiver{};
  midi_input.connection.reset();  // closes the MIDI port
  midi_input.device.reset();
  midi_input.port_names.clear();
  midi_input.connected_port.reset();
  favourites.clear();
}

}  // namespace quivertane
