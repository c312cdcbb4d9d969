#pragma once
// The menus as plain lists of entries, built anew from the application state each frame an
// open menu is drawn, so their enabled states always match that frame. Drawing them is
// menus_ui.cpp's business; the lists alone say what each menu holds and does.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "state/app_state.h"
#include "platform/gui_context.h"

namespace quivertane {

enum class MenuEntryKind : uint8_t { Command, Check, Submenu, Separator };

struct MenuEntry {
  MenuEntryKind kind = MenuEntryKind::Separator;
  std::string label;
  std::string shortcut;             // command entries; display only, empty for none
  bool enabled = true;              // command entries; the others are always enabled
  std::function<void()> run;        // command entries: what a click does (after the menu closes)
  bool* flag = nullptr;             // check entries: the switch they toggle
  std::vector<MenuEntry> entries;   // submenus: the nested entries...
  std::function<bool()> body;       // ...or, when set, code that draws the nested menu itself
                                    // and says whether something in it was chosen
  const Command* command = nullptr; // command entries made from the command table
};

// Entry constructors, so the menu tables below read as tables.
MenuEntry command_entry(std::string label, std::string shortcut, bool enabled, std::function<void()> run);
MenuEntry check_entry(std::string label, bool& flag);
MenuEntry submenu_entry(std::string label, std::vector<MenuEntry> entries);
MenuEntry separator_entry();

// What a click on the entry does: a command runs, a check entry flips its switch.
void activate(const MenuEntry& entry);

std::vector<MenuEntry> file_menu_entries(AppState& app, GuiContext& ctx);
std::vector<MenuEntry> edit_menu_entries(AppState& app);
// `midi_input_body` draws the "MIDI Input" submenu; none leaves it empty (tests).
std::vector<MenuEntry> track_menu_entries(AppState& app, std::function<bool()> midi_input_body = {});
std::vector<MenuEntry> view_menu_entries(bool& show_browser, bool& show_detail, bool& show_keyboard);
std::vector<MenuEntry> help_menu_entries(bool& help_open);
std::vector<MenuEntry> export_menu_entries(AppState& app);

// What the clip menu's entries depend on, computed once per frame by the bottom panel: the
// command table's rules of its commands.
struct ClipMenuFlags {
  bool clip_selected = false;   // the selection is a clip, whether or not it still exists
  bool midi_clip = false;       // the selected clip exists and holds notes
  bool clipboard_full = false;  // the clipboard holds notes or a clip
  bool audio_clip = false;      // the selected clip exists and holds audio
  // The flag of a command's rule; rules the clip menu does not use allow.
  bool allow(EnabledWhen rule) const;
};
ClipMenuFlags clip_menu_flags(const AppState& app);

std::vector<MenuEntry> clip_menu_entries(AppState& app, const ClipMenuFlags& flags);

}  // namespace quivertane
