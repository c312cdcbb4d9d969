#include <imgui.h>

#include "midi_in/midi_input_state.h"
#include "widgets/imgui_colors.h"
#include "midi_in/midi_input.h"
#include "midi_in/midi_input_menu.h"

namespace quivertane {

bool midi_input_menu(std::string& status, MidiInputState& state) {
  if (ImGui::Button("Refresh devices")) refresh_midi_inputs(state);
  // A copy: connecting may not change the list, but the loop must not depend on that.
  const std::vector<std::string> names = state.port_names;
  if (names.empty()) {
    ImGui::TextColored(to_vec4(TEXT_GREY), "No MIDI device found");
    return false;
  }
  bool chosen = false;
  for (size_t i = 0; i < names.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));  // two ports may share a name
    const bool selected = state.connected_port == names[i];
    // A selectable in a menu closes the whole menu when clicked.
    if (ImGui::Selectable(names[i].c_str(), selected)) {
      choose_midi_input(status, state, names[i]);
      chosen = true;
    }
    ImGui::PopID();
  }
  return chosen;
}

}  // namespace quivertane
