/*
 * Draws the metronome options popup with ImGui widgets that edit MetronomeControl. The volume and
 * latency sliders go through the clamping setters. The beats-per-bar selector and the accent
 * checkbox write their fields in place.
 */
#include <imgui.h>

#include <string>

#include "widgets/imgui_colors.h"
#include "metronome/metronome_menu.h"

namespace quivertane {
namespace {
constexpr float SLIDER_WIDTH = 160;  // a popup that sizes itself has no width to share out
}

void beats_per_bar_selector(uint32_t& beats_per_bar) {
  ImGui::TextUnformatted("Beats per bar");
  // The label is followed by entries 2 to 7 on one row, each as wide as its text.
  for (uint32_t choice : BEATS_PER_BAR_CHOICES) {
    const std::string label = std::to_string(choice);
    ImGui::SameLine();
    // The popup stays open, so the other settings can follow.
    if (ImGui::Selectable(label.c_str(), beats_per_bar == choice, ImGuiSelectableFlags_DontClosePopups,
                          ImVec2(ImGui::CalcTextSize(label.c_str()).x, 0)))
      beats_per_bar = choice;
  }
}

void metronome_menu(MetronomeControl& metronome) {
  ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(STRONG_TEXT));
  ImGui::TextUnformatted("Metronome");
  ImGui::PopStyleColor();
  // Both sliders share this fixed width until it is popped after the latency slider.
  ImGui::PushItemWidth(SLIDER_WIDTH);
  float volume = metronome.volume;
  // The slider edits a copy, so the setter decides what is stored.
  if (ImGui::SliderFloat("Volume", &volume, 0.0f, 1.0f, "%.2f", ImGuiSliderFlags_AlwaysClamp))
    set_metronome_volume(metronome, volume);
  beats_per_bar_selector(metronome.beats_per_bar);
  ImGui::Checkbox("Accent the first beat", &metronome.accent);
  float latency = metronome.latency_ms;
  // The latency slider works the same way: its setter then asks for a resync only on a real
  // change.
  if (ImGui::SliderFloat("Latency (ms)", &latency, MIN_LATENCY_MS, MAX_LATENCY_MS, "%.0f",
                         ImGuiSliderFlags_AlwaysClamp))
    set_metronome_latency(metronome, latency);
  ImGui::PopItemWidth();
}

}  // namespace quivertane
