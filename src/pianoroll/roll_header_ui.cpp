#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "widgets/anchored_text.h"
#include "widgets/fitted_combo.h"
#include "widgets/fonts.h"
#include "widgets/imgui_colors.h"
#include "widgets/text_items.h"
#include "keyboard/onscreen_keyboard.h"
#include "pianoroll/roll_header.h"
#include "pianoroll/roll_tables.h"

namespace quivertane {
namespace {

constexpr float LABEL_SIZE = 11.5f;
constexpr float HINT_SIZE = 10.5f;

// A grey label of `size`, centred on the row's frame height.
}  // namespace

void root_key_entries(uint8_t& root) {
  for (uint8_t i = 0; i < NOTE_NAMES.size(); ++i)
    if (ImGui::Selectable(NOTE_NAMES[i], root == i)) root = i;
}

void scale_entries(uint8_t& scale) {
  for (uint8_t i = 0; i < SCALE_NAMES.size(); ++i)
    if (ImGui::Selectable(SCALE_NAMES[i], scale == i)) scale = i;
}

void roll_octave_stepper(int32_t& keyboard_octave) {
  keyboard_octave_stepper(keyboard_octave, "Keyboard octave ", "", "##roll_octave");
}

void piano_roll_header(const std::string& clip_name, uint8_t& scale, uint8_t& root, int32_t& keyboard_octave) {
  constexpr float ROOT_W = 42, SCALE_W = 125, NAME_GAP = 10;
  constexpr const char* HINT = "Alt = sans magn\u00e9tisme";
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float height = ImGui::GetFrameHeight();
  const float right = ImGui::GetWindowDrawList()->GetClipRectMax().x;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, ImGui::GetStyle().ItemSpacing.y));
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // The stepper first, from the right end: a long clip name gives way to it and to the row's
  // other items, ending in "…", rather than run under them.
  ImGui::SetCursorScreenPos(ImVec2(right, start.y));
  roll_octave_stepper(keyboard_octave);
  const float stepper_left = ImGui::GetItemRectMin().x;
  const auto label_w = [](float size, const char* text) {
    return text_font(size)->CalcTextSizeA(size, FLT_MAX, 0, text).x;
  };
  const float others = NAME_GAP + label_w(LABEL_SIZE, "Scale:") + spacing + ROOT_W + spacing + SCALE_W + spacing +
                       label_w(HINT_SIZE, HINT) + spacing;
  const float name_room = stepper_left - (start.x + 14) - others;
  // As much of the name as reaches past the room: a name of any length costs what shows.
  const std::string shown(text_shown_in(ImGui::GetFont(), ImGui::GetFontSize(), clip_name, name_room));
  const std::string name = text_cut_to_fit(shown, [&](const std::string& t) {
    return ImGui::CalcTextSize(t.c_str()).x <= name_room;
  });

  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(ImVec2(14 - 6, height));
  ImGui::SameLine();
  {
    // The strong style: the default size in the dark heading colour.
    ImGui::AlignTextToFramePadding();
    ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(STRONG_TEXT));
    ImGui::TextUnformatted(name.c_str());
    ImGui::PopStyleColor();
  }
  ImGui::SameLine(0, NAME_GAP);
  grey_label(LABEL_SIZE, "Scale:");
  ImGui::SameLine();
  // 42 px leave no room for the arrow beside "C#".
  if (fitted_combo("##roll_root", ROOT_W, NOTE_NAMES[root % 12], false)) {
    root_key_entries(root);
    ImGui::EndCombo();
  }
  ImGui::SameLine();
  if (fitted_combo("##roll_scale", SCALE_W, SCALE_NAMES[std::min<size_t>(scale, SCALE_NAMES.size() - 1)])) {
    scale_entries(scale);
    ImGui::EndCombo();
  }
  ImGui::SameLine();
  grey_label(HINT_SIZE, HINT);
  ImGui::PopStyleVar();
  ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + height + ImGui::GetStyle().ItemSpacing.y));
}

}  // namespace quivertane
