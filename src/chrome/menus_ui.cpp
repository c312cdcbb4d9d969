#include <algorithm>

#include <imgui.h>

#include "chrome/menus.h"
#include "chrome/menus_ui.h"
#include "midi_in/midi_input_menu.h"
#include "widgets/imgui_colors.h"

namespace quivertane {
namespace {

bool draw_entries(const std::vector<MenuEntry>& entries);

// True when the entry was chosen.
bool draw_entry(const MenuEntry& e) {
  bool chosen = false;
  switch (e.kind) {
    case MenuEntryKind::Command:
      chosen = menu_item(e.label, e.shortcut, e.enabled);
      if (chosen) activate(e);
      break;
    case MenuEntryKind::Check:
      // A check box rather than a menu item: toggling it leaves the menu open.
      chosen = e.flag && ImGui::Checkbox(e.label.c_str(), e.flag);
      break;
    case MenuEntryKind::Submenu:
      if (ImGui::BeginMenu(e.label.c_str())) {
        chosen = e.body ? e.body() : draw_entries(e.entries);
        ImGui::EndMenu();
      }
      break;
    case MenuEntryKind::Separator:
      ImGui::Separator();
      break;
  }
  return chosen;
}

bool draw_entries(const std::vector<MenuEntry>& entries) {
  bool chosen = false;
  for (const MenuEntry& e : entries) chosen = draw_entry(e) || chosen;
  return chosen;
}

}  // namespace

bool file_menu(AppState& app, GuiContext& ctx) { return draw_entries(file_menu_entries(app, ctx)); }

bool edit_menu(AppState& app) { return draw_entries(edit_menu_entries(app)); }

bool track_menu(AppState& app) {
  return draw_entries(track_menu_entries(app, [&app] { return midi_input_menu(app.status, app.midi_input); }));
}

bool view_menu(bool& show_browser, bool& show_detail, bool& show_keyboard) {
  return draw_entries(view_menu_entries(show_browser, show_detail, show_keyboard));
}

bool help_menu(bool& help_open) { return draw_entries(help_menu_entries(help_open)); }

bool export_menu(AppState& app) { return draw_entries(export_menu_entries(app)); }

bool clip_context_menu(AppState& app, bool clip_selected, bool midi_clip, bool clipboard_full, bool audio_clip) {
  return draw_entries(clip_menu_entries(app, {clip_selected, midi_clip, clipboard_full, audio_clip}));
}

void menu_bar(AppState& app, GuiContext& ctx) {
  // The toolkit's menu bar lives only at the top of a window that asks for one, so the bar
  // gets a child window of one bar's height over the whole width of the panel. The panel
  // keeps its right margin only as a clip rectangle, so the width comes from that.
  const float height = ImGui::GetFrameHeight();
  const float width = ImGui::GetWindowDrawList()->GetClipRectMax().x - ImGui::GetCursorScreenPos().x;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0);
  // The bar lies on the panel's white: a white of its own would paint it twice.
  ImGui::PushStyleColor(ImGuiCol_MenuBarBg, to_vec4(INVISIBLE));
  const bool visible = ImGui::BeginChild("##menu_bar", ImVec2(std::max(width, 1.0f), height), false,
                                         ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoScrollbar |
                                             ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
  bool chosen = false;
  if (visible && ImGui::BeginMenuBar()) {
    if (ImGui::BeginMenu("File")) {
      chosen = file_menu(app, ctx);
      ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Edit")) {
      chosen = edit_menu(app);
      ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Track")) {
      chosen = track_menu(app);
      ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("View")) {
      chosen = view_menu(app.show_browser, app.show_detail, app.show_keyboard);
      ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Help")) {
      chosen = help_menu(app.help_open);
      ImGui::EndMenu();
    }
    ImGui::EndMenuBar();
  }
  ImGui::EndChild();
  // This frame already drew the bar as it was before the choice (its title still lit, the
  // menu open); without input to come, only a requested frame shows the result.
  if (chosen && ctx.repaint) ctx.repaint->request_repaint();
}

}  // namespace quivertane
