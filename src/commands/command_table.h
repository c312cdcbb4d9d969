#pragma once
// The program's commands in one table: each one's name, the keys that run it, its key text as
// the menus and the help window show it, its menu label, when a menu offers it enabled and
// what it does. The key bindings, the menus' entries and the help grid are made from it, so a
// key and the text that names it cannot drift apart.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/gui_context.h"
#include "state/app_state.h"

namespace quivertane {

enum class CommandId : uint8_t {
  NewProject, OpenProject, SaveProject, SaveProjectAs, ImportAudio, ExportMixdown, ExportStems, ExportMidi,
  Undo, Redo, Cut, Copy, Paste, Duplicate, DeleteSelection, Split, TrimStart, TrimEnd,
  NormalizeAudio, ReverseAudio, CompressClip, StretchClip,
  AddAudioTrack, ShowMixer, DeleteTrack,
  ToggleBrowser, ToggleDetail, ToggleKeyboard, FocusTimeline, Help,
  Escape, PlayPause, Rewind, ToggleLoop, LoopSelectedClip, Metronome, TogglePen, Record, OctaveDown, OctaveUp,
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

// What a command runs with: a menu passes no modifiers, and some menus no context (the
// commands that need one do nothing without it).
struct CommandCall {
  AppState& app;
  GuiContext* ctx = nullptr;
  Modifiers mods{};
};

struct Command {
  CommandId id;
  std::string_view name;
  std::string_view label;          // the menus' label; empty for a command only keys run
  std::string_view key_text;       // as the menus and the help grid show the key; empty for none
  std::string_view help_key_text;  // where the help grid names the key otherwise; empty: key_text
  std::array<KeyChord, 2> keys;
  bool (*enabled)(const AppState&);  // in a menu; null: always. Keys run the command regardless
                                     // and it says itself why it cannot act.
  void (*run)(const CommandCall&);
  bool clipboard = false;  // from the keys only the first clipboard command of a frame acts
};

extern const std::array<Command, static_cast<size_t>(CommandId::Count)> COMMANDS;

inline const Command& command(CommandId id) { return COMMANDS[static_cast<size_t>(id)]; }
inline std::string_view key_text(CommandId id) { return command(id).key_text; }
inline bool command_enabled(const Command& c, const AppState& app) { return !c.enabled || c.enabled(app); }

bool chord_matches(const KeyChord& chord, Key key, const Modifiers& mods);
// The command a key press runs, or null.
const Command* command_for_key(Key key, const Modifiers& mods);

}  // namespace quivertane
