#pragma once
// Each command's keys: its id, the keys that run it and its key text as the menus, the help
// window, the tooltips and the status lines show it. The data only, low in the module map, so
// that an edit or the recording can name the key of a command it cannot reach (the status line
// "Track deleted (Ctrl+Z to undo)") from the same place the command table (commands/) binds
// the key from: each key text is written here once.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/gui_context.h"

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
inline constexpr size_t COMMAND_COUNT = static_cast<size_t>(CommandId::Count);

// How a key binding looks at one modifier.
enum class Need : uint8_t { Any, Held, NotHeld };

// One key binding; Alt is never looked at. Key::Unknown binds nothing.
struct KeyChord {
  Key key = Key::Unknown;
  Need ctrl = Need::Any;
  Need shift = Need::Any;
};
bool chord_matches(const KeyChord& chord, Key key, const Modifiers& mods);

struct CommandKeys {
  CommandId id = CommandId::Count;
  std::string_view key_text{};       // as the menus and the help grid show the key; empty for none
  std::string_view help_key_text{};  // where the help grid names the key otherwise; empty: key_text
  std::array<KeyChord, 2> keys{};
  char32_t typed = 0;  // a character that runs it too, whichever keys the layout types it with
};

namespace command_key_data {

using enum CommandId;
constexpr KeyChord key(Key k, Need ctrl = Need::Any, Need shift = Need::Any) { return {k, ctrl, shift}; }
constexpr KeyChord ctrl(Key k, Need shift = Need::Any) { return {k, Need::Held, shift}; }
constexpr KeyChord plain(Key k) { return {k, Need::NotHeld, Need::Any}; }
// The roll's: a key with Shift needs it held; one without Ctrl fires only while Ctrl is up,
// whatever Shift and Alt do.
constexpr KeyChord shifted(Key k) { return {k, Need::NotHeld, Need::Held}; }
constexpr Need SHIFT = Need::Held;
constexpr Need NO_SHIFT = Need::NotHeld;

// The commands that have keys, in CommandId order. Key texts exactly as the menus, the help
// window, the tooltips and the status line show them.
inline constexpr CommandKeys KEYED[] = {
    {.id = OpenProject, .key_text = "Ctrl+O", .keys = {ctrl(Key::O)}},
    {.id = SaveProject, .key_text = "Ctrl+S", .keys = {ctrl(Key::S)}},
    {.id = ImportAudio, .key_text = "Ctrl+I", .keys = {ctrl(Key::I)}},
    {.id = ExportMixdown, .key_text = "Ctrl+E", .keys = {ctrl(Key::E)}},

    {.id = Undo, .key_text = "Ctrl+Z", .keys = {ctrl(Key::Z, NO_SHIFT)}},
    {.id = Redo, .key_text = "Ctrl+Shift+Z", .keys = {ctrl(Key::Z, SHIFT)}},
    {.id = Cut, .key_text = "Ctrl+X", .keys = {ctrl(Key::X)}},
    {.id = Copy, .key_text = "Ctrl+C", .keys = {ctrl(Key::C)}},
    {.id = Paste, .key_text = "Ctrl+V", .keys = {ctrl(Key::V)}},
    {.id = Duplicate, .key_text = "Ctrl+D", .keys = {ctrl(Key::D)}},
    {.id = DeleteSelection, .key_text = "Del", .help_key_text = "Delete",
     .keys = {key(Key::Delete), key(Key::Backspace)}},
    {.id = Split, .key_text = "B", .keys = {plain(Key::B)}},
    {.id = TrimStart, .key_text = "[", .keys = {key(Key::LeftBracket)}},
    {.id = TrimEnd, .key_text = "]", .keys = {key(Key::RightBracket)}},

    {.id = ToggleBrowser, .key_text = "Ctrl+B", .keys = {ctrl(Key::B)}},
    {.id = ToggleDetail, .key_text = "Ctrl+J", .keys = {ctrl(Key::J)}},
    {.id = ToggleKeyboard, .key_text = "Ctrl+Shift+K", .keys = {ctrl(Key::K, SHIFT)}},
    {.id = FocusTimeline, .key_text = "Ctrl+Shift+F", .keys = {ctrl(Key::F, SHIFT)}},
    {.id = Help, .key_text = "F1", .keys = {key(Key::F1)}, .typed = U'?'},

    {.id = Escape, .key_text = "Esc", .keys = {key(Key::Escape)}},
    {.id = PlayPause, .key_text = "Space", .keys = {key(Key::Space)}},
    {.id = Rewind, .key_text = "Home", .keys = {key(Key::Home)}},
    {.id = ToggleLoop, .key_text = "Ctrl+L", .keys = {ctrl(Key::L, NO_SHIFT)}},
    {.id = LoopSelectedClip, .key_text = "Ctrl+Shift+L", .keys = {ctrl(Key::L, SHIFT)}},
    {.id = Metronome, .key_text = "M", .keys = {key(Key::M)}},
    {.id = TogglePen, .key_text = "P", .keys = {plain(Key::P)}},
    {.id = Record, .key_text = "R", .keys = {plain(Key::R)}},
    {.id = OctaveDown, .key_text = "Z", .keys = {plain(Key::Z)}},
    {.id = OctaveUp, .key_text = "X", .keys = {plain(Key::X)}},

    // The roll's.
    {.id = SelectAllNotes, .key_text = "Ctrl+A", .help_key_text = "Ctrl+A (roll)", .keys = {ctrl(Key::A)}},
    {.id = ClearNoteSelection, .key_text = "Esc", .keys = {plain(Key::Escape)}},
    {.id = QuantizeNotes, .key_text = "Ctrl+U", .help_key_text = "Ctrl+U (roll)", .keys = {ctrl(Key::U)}},
    // By an octave, else by a semitone: Shift held picks the octave.
    {.id = TransposeOctaveUp, .key_text = "Shift+\u2191", .keys = {shifted(Key::Up)}},
    {.id = TransposeOctaveDown, .key_text = "Shift+\u2193", .keys = {shifted(Key::Down)}},
    // The help grid names the group in one row.
    {.id = TransposeUp, .key_text = "\u2191", .help_key_text = "\u2191 \u2193  /  Shift+\u2191 \u2193",
     .keys = {plain(Key::Up)}},
    {.id = TransposeDown, .key_text = "\u2193", .keys = {plain(Key::Down)}},
    // Longer or shorter by a grid step with Shift, else a grid step later or earlier.
    {.id = LengthenNotes, .key_text = "Shift+\u2192", .keys = {shifted(Key::Right)}},
    {.id = ShortenNotes, .key_text = "Shift+\u2190", .keys = {shifted(Key::Left)}},
    {.id = NudgeLater, .key_text = "\u2192", .keys = {plain(Key::Right)}},
    // The help grid names the group in one row.
    {.id = NudgeEarlier, .key_text = "\u2190", .help_key_text = "\u2190 \u2192  /  Shift+\u2190 \u2192",
     .keys = {plain(Key::Left)}},
};

// Every command's keys by its id; a command without keys has none.
inline constexpr std::array<CommandKeys, COMMAND_COUNT> BY_ID = [] {
  std::array<CommandKeys, COMMAND_COUNT> all{};
  for (size_t i = 0; i < all.size(); ++i) all[i].id = static_cast<CommandId>(i);
  for (const CommandKeys& k : KEYED) all[static_cast<size_t>(k.id)] = k;
  return all;
}();

}  // namespace command_key_data

inline constexpr const CommandKeys& command_keys(CommandId id) {
  return command_key_data::BY_ID[static_cast<size_t>(id)];
}
inline constexpr std::string_view key_text(CommandId id) { return command_keys(id).key_text; }

// `pattern` with each "{}" replaced by the next command's key text, as the tooltips, hints and
// status lines name their keys: with_keys("Hide instruments ({})", {CommandId::ToggleBrowser}).
std::string with_keys(std::string_view pattern, std::initializer_list<CommandId> ids);
// The character that runs the command, as text; empty for none.
std::string typed_text(CommandId id);

}  // namespace quivertane
