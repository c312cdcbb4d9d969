#pragma once
// The program's commands in one table: each one's name, the keys that run it, its key text as
// the menus and the help window show it, its menu labels, when a menu offers it enabled and
// what it does. The key bindings (the window's and the piano roll's), the menus' entries, the
// help grid and every tooltip, hint or status text that names a key are made from it, so a key
// and the text that names it cannot drift apart.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/gui_context.h"
#include "state/app_state.h"

namespace quivertane {

enum class CommandId : uint8_t {
  NewProject, OpenProject, SaveProject, SaveProjectAs, ImportAudio, ExportMixdown, ExportStems, ExportMidi,
  Undo, Redo, Cut, Copy, Paste, Duplicate, DeleteSelection, Split, TrimStart, TrimEnd,
  NormalizeAudio, ReverseAudio, CompressClip, StretchClip,
  AddAudioTrack, ShowMixer, DeleteTrack,
  ToggleBrowser, ToggleDetail, ToggleKeyboard, FocusTimeline, ShowEverything, Help, About,
  Escape, PlayPause, Rewind, ToggleLoop, LoopSelectedClip, Metronome, TogglePen, Record, OctaveDown, OctaveUp,
  // The piano roll's, on the notes of the clip it shows.
  SelectAllNotes, ClearNoteSelection, QuantizeNotes,
  TransposeOctaveUp, TransposeOctaveDown, TransposeUp, TransposeDown,
  LengthenNotes, ShortenNotes, NudgeLater, NudgeEarlier,
  Count
};

// How a key binding looks at one modifier.
enum class Need : uint8_t { Any, Held, NotHeld };

// One key binding; Alt is never looked at. Key::Unknown binds nothing.
struct KeyChord {
  Key key = Key::Unknown;
  Need ctrl = Need::Any;
  Need shift = Need::Any;
};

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
  std::string_view key_text{};       // as the menus and the help grid show the key; empty for none
  std::string_view help_key_text{};  // where the help grid names the key otherwise; empty: key_text
  std::array<KeyChord, 2> keys{};
  char32_t typed = 0;  // a character that runs it too, whichever keys the layout types it with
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

extern const std::array<Command, static_cast<size_t>(CommandId::Count)> COMMANDS;

inline const Command& command(CommandId id) { return COMMANDS[static_cast<size_t>(id)]; }
inline std::string_view key_text(CommandId id) { return command(id).key_text; }
inline bool command_enabled(const Command& c, const AppState& app) { return rule_holds(c.enabled, app); }

bool chord_matches(const KeyChord& chord, Key key, const Modifiers& mods);
// The window's command a key press runs, or null.
const Command* command_for_key(Key key, const Modifiers& mods);
// The window's command a typed character runs, or null.
const Command* command_for_typed(char32_t ch);

// `pattern` with each "{}" replaced by the next command's key text, as the tooltips, hints and
// status lines name their keys: with_keys("Hide instruments ({})", {CommandId::ToggleBrowser}).
std::string with_keys(std::string_view pattern, std::initializer_list<CommandId> ids);
// The character that runs the command, as text; empty for none.
std::string typed_text(CommandId id);

// The P key and the pen button: turns the pen on or off and says how to use it.
void toggle_pen(AppState& app);

}  // namespace quivertane
