#pragma once
// The program's commands in one table: each one's name, its menu labels, where its keys act,
// when a menu offers it enabled and what it does, with its keys and key text from the
// command's key data (command_keys/). The key bindings (the window's and the piano roll's),
// the menus' entries, the help grid and every tooltip, hint or status text that names a key are
// made from it, so a key and the text that names it cannot drift apart.
#include <array>
#include <cstdint>
#include <string_view>

#include "command_keys/command_keys.h"
#include "platform/gui_context.h"
#include "state/app_state.h"

namespace quivertane {

// Where a command's keys act: the window's key handler of the frame, or the piano roll while
// the pointer is over it (which runs them itself, on its own selection of the frame).
enum class KeyScope : uint8_t { Window, Roll };

// When a menu offers the command enabled. Keys run a command regardless and it says itself why
// it cannot act. Stale clip indices still count as a selected clip: the commands check them.
enum class EnabledWhen : uint8_t {
  Always,
  UndoLeft,       // the undo stack is not empty
  RedoLeft,       // the redo stack is not empty
  ClipSelected,   // the selection is a clip, whether or not it still exists
  ClipboardFull,  // the clipboard holds notes or a clip
  MidiClip,       // the selected clip exists and holds notes
  AudioClip,      // the selected clip exists and holds audio
  HasTracks,      // the project has a track
};
bool rule_holds(EnabledWhen rule, const AppState& app);

// What a command runs with: a menu passes no modifiers, and some menus no context (the
// commands that need one do nothing without it).
struct CommandCall {
  AppState& app;
  GuiContext* ctx = nullptr;
  Modifiers mods{};
};

// What the View and Help menus are handed, and all they see of the state.
struct MenuSwitches {
  bool* show_browser = nullptr;
  bool* show_detail = nullptr;
  bool* show_keyboard = nullptr;
  bool* help_open = nullptr;
};

struct Command {
  CommandId id;
  std::string_view name;
  std::string_view label{};          // the menus' label; empty for a command only keys run
  std::string_view short_label{};    // the Export and clip menus' label; empty: `label`
  // The command's key data (CommandKeys), copied in from command_keys.h where it is written;
  // the table's own rows leave these empty.
  std::string_view key_text{};
  std::string_view help_key_text{};
  std::array<KeyChord, 2> keys{};
  char32_t typed = 0;
  KeyScope scope = KeyScope::Window;
  EnabledWhen enabled = EnabledWhen::Always;  // in a menu
  void (*run)(const CommandCall&) = nullptr;  // none for the roll's commands
  // What the View and Help menus run instead; they set what a key may toggle.
  void (*menu_run)(const MenuSwitches&) = nullptr;
  bool clipboard = false;  // from the keys only the first clipboard command of a frame acts
  // The roll's: of the commands of one group the first whose key is pressed acts, the others
  // not; the groups are tried in the table's order.
  uint8_t group = 0;
  bool needs_notes = false;  // the roll's: looked for only while notes are selected
};

extern const std::array<Command, COMMAND_COUNT> COMMANDS;

inline const Command& command(CommandId id) { return COMMANDS[static_cast<size_t>(id)]; }
inline bool command_enabled(const Command& c, const AppState& app) { return rule_holds(c.enabled, app); }

// The window's command a key press runs, or null.
const Command* command_for_key(Key key, const Modifiers& mods);
// The window's command a typed character runs, or null.
const Command* command_for_typed(char32_t ch);

// The P key and the pen button: turns the pen on or off and says how to use it.
void toggle_pen(AppState& app);

}  // namespace quivertane
