/*
 * Draws the help window from the constants in help.h: a "Quick start" heading with each tip
 * wrapped to the window, then a "Shortcuts" heading over a two-column table of keys and
 * descriptions, which scrolls on its own.
 */
#include <imgui.h>

#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "chrome/help.h"
#include "widgets/imgui_colors.h"

namespace quivertane {
namespace {

void heading(const char* text) {
  // A 15-point font in the strong text colour; the pushes are undone in reverse order.
  ImGui::PushFont(text_font(15));
  ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(STRONG_TEXT));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void shortcut_rows() {
  for (const ShortcutRow& row : SHORTCUT_ROWS) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(ACCENT));
    // Keys are drawn in the accent colour.
    ImGui::TextUnformatted(row.keys.c_str());
    ImGui::PopStyleColor();
    ImGui::TableNextColumn();
    // Wrapped in its column, the row growing, so that no description runs past the window.
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(row.description.data(), row.description.data() + row.description.size());
    ImGui::PopTextWrapPos();
  }
}

}  // namespace

void help_window() {
  heading("Quick start");
  for (std::string_view tip : HELP_TIPS) {
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(tip.data(), tip.data() + tip.size());
    ImGui::PopTextWrapPos();
  }
  ImGui::Dummy(ImVec2(0, 10));
  heading("Shortcuts");
  // The table scrolls within 300 points while the headings and tips stay.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(12, 3));
  const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_SizingFixedFit;
  const float row_h = ImGui::GetTextLineHeight() + 6;
  // Fits every row plus 2 points, capped at 300; e.g. a 16-point line gives 22 × 39 + 2 = 860,
  // which becomes 300.
  const float height = std::min(300.0f, row_h * static_cast<float>(SHORTCUT_ROWS.size()) + 2);
  if (ImGui::BeginTable("##shortcuts", 2, flags, ImVec2(0, height))) {
    // The keys column is sized to its widest text, and the descriptions stretch over the rest.
    ImGui::TableSetupColumn("keys", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("description", ImGuiTableColumnFlags_WidthStretch);
    shortcut_rows();
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

}  // namespace quivertane
