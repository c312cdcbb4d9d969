#include "commands/command_table.h"

#include <algorithm>
#include <variant>

#include "edit/clip_ops.h"
#include "edit/loop.h"
#include "edit/selection.h"
#include "edit/transport_commands.h"
#include "edit/undo.h"
#include "engine/transport.h"
#include "files/audio_actions.h"
#include "files/midi_actions.h"
#include "files/project_actions.h"
#include "keyboard/keyboard_layout.h"
#include "record/recording.h"
#include "text/utf8.h"

namespace quivertane {
namespace {

using C = const CommandCall&;
using M = const MenuSwitches&;

void escape(C c) {
  c.app.pen_mode = false;
  cancel_count_in(c.app);
}

void play_or_record(C c) {
  // While counting in or recording, Space ends that instead of only pausing the transport.
  if (!std::holds_alternative<RecordIdle>(c.app.record)) {
    toggle_record(c.app);
  } else if (c.app.audio_output.engine) {
    toggle_playback(*c.app.audio_output.engine);
  }
}

void all_panels(C c) {
  AppState& app = c.app;
  const bool show = !(app.show_browser || app.show_detail || app.show_keyboard);
  app.show_browser = app.show_detail = app.show_keyboard = show;
}

void show_panels(M s, bool show) { *s.show_browser = *s.show_detail = *s.show_keyboard = show; }

void octave_step(AppState& app, int32_t step) {
  app.keyboard_octave = std::clamp(app.keyboard_octave + step, MIN_KEYBOARD_OCTAVE, MAX_KEYBOARD_OCTAVE);
}

// Commands that need nothing but the application state, or it and the context.
template <auto F>
void on_app(C c) {
  F(c.app);
}
template <auto F>
void on_context(C c) {
  if (c.ctx) F(c.app, *c.ctx);
}

constexpr KeyChord key(Key k, Need ctrl = Need::Any, Need shift = Need::Any) { return {k, ctrl, shift}; }
constexpr KeyChord ctrl(Key k, Need shift = Need::Any) { return {k, Need::Held, shift}; }
constexpr KeyChord plain(Key k) { return {k, Need::NotHeld, Need::Any}; }
// The roll's: a key with Shift needs it held; one without Ctrl fires only while Ctrl is up,
// whatever Shift and Alt do.
constexpr KeyChord shifted(Key k) { return {k, Need::NotHeld, Need::Held}; }
constexpr Need SHIFT = Need::Held;
constexpr Need NO_SHIFT = Need::NotHeld;

}  // namespace

using enum CommandId;
using enum EnabledWhen;
constexpr KeyScope ROLL = KeyScope::Roll;

// In CommandId order (checked below). Labels and key texts exactly as the menus, the help
// window, the tooltips and the status line show them.
constexpr std::array<Command, static_cast<size_t>(Count)> COMMANDS{{
    {.id = NewProject, .name = "new_project", .label = "New Project", .run = on_context<new_project>},
    {.id = OpenProject, .name = "open_project", .label = "Open Project…", .key_text = "Ctrl+O",
     .keys = {ctrl(Key::O)}, .run = on_context<open_project>},
    // Ctrl+Shift+S asks for a file even when the project has one.
    {.id = SaveProject, .name = "save_project", .label = "Save Project", .key_text = "Ctrl+S",
     .keys = {ctrl(Key::S)}, .run = [](C c) { if (c.ctx) save_project(c.app, *c.ctx, c.mods.shift); }},
    {.id = SaveProjectAs, .name = "save_project_as", .label = "Save Project As…",
     .run = [](C c) { if (c.ctx) save_project(c.app, *c.ctx, true); }},
    {.id = ImportAudio, .name = "import_audio", .label = "Import Audio…", .key_text = "Ctrl+I",
     .keys = {ctrl(Key::I)}, .run = on_app<import_audio_dialog>},
    {.id = ExportMixdown, .name = "export_mixdown", .label = "Export Mixdown (WAV)…",
     .short_label = "Mixdown (WAV)…", .key_text = "Ctrl+E", .keys = {ctrl(Key::E)}, .run = on_app<export_mixdown>},
    {.id = ExportStems, .name = "export_stems", .label = "Export Stems (one WAV per track)…",
     .short_label = "Stems (one WAV per track)…", .run = on_app<export_stems>},
    {.id = ExportMidi, .name = "export_midi", .label = "Export MIDI…", .short_label = "MIDI file…",
     .run = on_app<export_midi>},

    {.id = Undo, .name = "undo", .label = "Undo", .key_text = "Ctrl+Z", .keys = {ctrl(Key::Z, NO_SHIFT)},
     .enabled = UndoLeft, .run = on_app<undo>},
    {.id = Redo, .name = "redo", .label = "Redo", .key_text = "Ctrl+Shift+Z", .keys = {ctrl(Key::Z, SHIFT)},
     .enabled = RedoLeft, .run = on_app<redo>},
    {.id = Cut, .name = "cut", .label = "Cut", .key_text = "Ctrl+X", .keys = {ctrl(Key::X)},
     .enabled = ClipSelected, .run = on_app<cut_selection>, .clipboard = true},
    {.id = Copy, .name = "copy", .label = "Copy", .key_text = "Ctrl+C", .keys = {ctrl(Key::C)},
     .enabled = ClipSelected, .run = [](C c) { copy_selection(c.app); }, .clipboard = true},
    {.id = Paste, .name = "paste", .label = "Paste", .key_text = "Ctrl+V", .keys = {ctrl(Key::V)},
     .enabled = ClipboardFull, .run = on_app<paste_clipboard>, .clipboard = true},
    {.id = Duplicate, .name = "duplicate", .label = "Duplicate", .key_text = "Ctrl+D", .keys = {ctrl(Key::D)},
     .enabled = ClipSelected, .run = on_app<duplicate_selection>},
    {.id = DeleteSelection, .name = "delete_selection", .label = "Delete Selection", .short_label = "Delete",
     .key_text = "Del", .help_key_text = "Delete", .keys = {key(Key::Delete), key(Key::Backspace)},
     .enabled = ClipSelected, .run = on_app<delete_selection>},
    {.id = Split, .name = "split_at_playhead", .label = "Split at Playhead", .short_label = "Split at playhead",
     .key_text = "B", .keys = {plain(Key::B)}, .enabled = ClipSelected, .run = on_app<split_at_playhead>},
    {.id = TrimStart, .name = "trim_start_to_playhead", .label = "Trim Start to Playhead",
     .short_label = "Trim start to playhead", .key_text = "[", .keys = {key(Key::LeftBracket)},
     .enabled = ClipSelected, .run = on_app<trim_start_to_playhead>},
    {.id = TrimEnd, .name = "trim_end_to_playhead", .label = "Trim End to Playhead",
     .short_label = "Trim end to playhead", .key_text = "]", .keys = {key(Key::RightBracket)},
     .enabled = ClipSelected, .run = on_app<trim_end_to_playhead>},
    {.id = NormalizeAudio, .name = "normalize_audio", .label = "Normalize Audio", .short_label = "Normalize audio",
     .enabled = AudioClip, .run = [](C c) { normalize_or_reverse_audio(c.app, false); }},
    {.id = ReverseAudio, .name = "reverse_audio", .label = "Reverse Audio", .short_label = "Reverse audio",
     .enabled = AudioClip, .run = [](C c) { normalize_or_reverse_audio(c.app, true); }},
    {.id = CompressClip, .name = "compress_clip", .label = "Compress ½", .enabled = MidiClip,
     .run = [](C c) { scale_clip_time(c.app, 0.5); }},
    {.id = StretchClip, .name = "stretch_clip", .label = "Stretch ×2", .enabled = MidiClip,
     .run = [](C c) { scale_clip_time(c.app, 2.0); }},

    {.id = AddAudioTrack, .name = "add_audio_track", .label = "Add Audio Track (WAV)…",
     .run = on_app<import_audio_dialog>},
    // Only the tab: a hidden bottom panel shows the mixer when it is next shown.
    {.id = ShowMixer, .name = "show_mixer", .label = "Show Mixer & Effects", .run = [](C c) { c.app.bottom_tab = 1; }},
    {.id = DeleteTrack, .name = "delete_track", .label = "Delete Selected Track", .enabled = HasTracks,
     .run = [](C c) { remove_track(c.app, c.app.current_track); }},

    {.id = ToggleBrowser, .name = "toggle_browser", .label = "Instruments", .key_text = "Ctrl+B",
     .keys = {ctrl(Key::B)}, .run = [](C c) { c.app.show_browser = !c.app.show_browser; }},
    {.id = ToggleDetail, .name = "toggle_detail", .label = "Piano roll & Mixer", .key_text = "Ctrl+J",
     .keys = {ctrl(Key::J)}, .run = [](C c) { c.app.show_detail = !c.app.show_detail; }},
    {.id = ToggleKeyboard, .name = "toggle_keyboard", .label = "On-screen keyboard", .key_text = "Ctrl+Shift+K",
     .keys = {ctrl(Key::K, SHIFT)}, .run = [](C c) { c.app.show_keyboard = !c.app.show_keyboard; }},
    // The key hides every shown panel, or shows all three when none is; the View menu's entry
    // always hides.
    {.id = FocusTimeline, .name = "focus_timeline", .label = "Focus on the timeline", .key_text = "Ctrl+Shift+F",
     .keys = {ctrl(Key::F, SHIFT)}, .run = all_panels, .menu_run = [](M s) { show_panels(s, false); }},
    {.id = ShowEverything, .name = "show_everything", .label = "Show everything",
     .menu_run = [](M s) { show_panels(s, true); }},
    // The key (and "?" typed) toggles; the Help menu's entries only open.
    {.id = Help, .name = "help", .label = "Help & Shortcuts", .key_text = "F1", .keys = {key(Key::F1)},
     .typed = U'?', .run = [](C c) { c.app.help_open = !c.app.help_open; },
     .menu_run = [](M s) { *s.help_open = true; }},
    {.id = About, .name = "about", .label = "About Quivertane", .menu_run = [](M s) { *s.help_open = true; }},

    {.id = Escape, .name = "escape", .key_text = "Esc", .keys = {key(Key::Escape)}, .run = escape},
    {.id = PlayPause, .name = "play_pause", .key_text = "Space", .keys = {key(Key::Space)}, .run = play_or_record},
    {.id = Rewind, .name = "rewind", .key_text = "Home", .keys = {key(Key::Home)}, .run = on_app<rewind>},
    {.id = ToggleLoop, .name = "toggle_loop", .key_text = "Ctrl+L", .keys = {ctrl(Key::L, NO_SHIFT)},
     .run = on_context<toggle_loop>},
    {.id = LoopSelectedClip, .name = "loop_selected_clip", .key_text = "Ctrl+Shift+L", .keys = {ctrl(Key::L, SHIFT)},
     .run = on_context<loop_selected_clip>},
    // Nothing while the metronome's stream is missing.
    {.id = Metronome, .name = "metronome", .key_text = "M", .keys = {key(Key::M)},
     .run = [](C c) { click_metronome(c.app.metronome); }},
    {.id = TogglePen, .name = "toggle_pen", .key_text = "P", .keys = {plain(Key::P)}, .run = on_app<toggle_pen>},
    {.id = Record, .name = "record", .key_text = "R", .keys = {plain(Key::R)}, .run = on_app<toggle_record>},
    {.id = OctaveDown, .name = "octave_down", .key_text = "Z", .keys = {plain(Key::Z)},
     .run = [](C c) { octave_step(c.app, -1); }},
    {.id = OctaveUp, .name = "octave_up", .key_text = "X", .keys = {plain(Key::X)},
     .run = [](C c) { octave_step(c.app, 1); }},

    // The roll's, one group a line or block. Quantize, transpose, length and nudge act on the
    // selection as it stood when the roll's keys began in that frame.
    {.id = SelectAllNotes, .name = "select_all_notes", .key_text = "Ctrl+A", .help_key_text = "Ctrl+A (roll)",
     .keys = {ctrl(Key::A)}, .scope = ROLL, .group = 1},
    {.id = ClearNoteSelection, .name = "clear_note_selection", .key_text = "Esc", .keys = {plain(Key::Escape)},
     .scope = ROLL, .group = 2},
    {.id = QuantizeNotes, .name = "quantize_notes", .key_text = "Ctrl+U", .help_key_text = "Ctrl+U (roll)",
     .keys = {ctrl(Key::U)}, .scope = ROLL, .group = 3, .needs_notes = true},
    // By an octave, else by a semitone: Shift held picks the octave.
    {.id = TransposeOctaveUp, .name = "transpose_octave_up", .key_text = "Shift+\u2191", .keys = {shifted(Key::Up)},
     .scope = ROLL, .group = 4, .needs_notes = true},
    {.id = TransposeOctaveDown, .name = "transpose_octave_down", .key_text = "Shift+\u2193",
     .keys = {shifted(Key::Down)}, .scope = ROLL, .group = 4, .needs_notes = true},
    // The help grid names the group in one row.
    {.id = TransposeUp, .name = "transpose_up", .key_text = "\u2191",
     .help_key_text = "\u2191 \u2193  /  Shift+\u2191 \u2193", .keys = {plain(Key::Up)}, .scope = ROLL,
     .group = 4, .needs_notes = true},
    {.id = TransposeDown, .name = "transpose_down", .key_text = "\u2193", .keys = {plain(Key::Down)},
     .scope = ROLL, .group = 4, .needs_notes = true},
    // Longer or shorter by a grid step with Shift, else a grid step later or earlier.
    {.id = LengthenNotes, .name = "lengthen_notes", .key_text = "Shift+\u2192", .keys = {shifted(Key::Right)},
     .scope = ROLL, .group = 5, .needs_notes = true},
    {.id = ShortenNotes, .name = "shorten_notes", .key_text = "Shift+\u2190", .keys = {shifted(Key::Left)},
     .scope = ROLL, .group = 5, .needs_notes = true},
    {.id = NudgeLater, .name = "nudge_later", .key_text = "\u2192", .keys = {plain(Key::Right)}, .scope = ROLL,
     .group = 5, .needs_notes = true},
    // The help grid names the group in one row.
    {.id = NudgeEarlier, .name = "nudge_earlier", .key_text = "\u2190",
     .help_key_text = "\u2190 \u2192  /  Shift+\u2190 \u2192", .keys = {plain(Key::Left)}, .scope = ROLL,
     .group = 5, .needs_notes = true},
}};

// In order; the window's commands run from the table (keys, menus or both), the roll's from
// the roll, which acts on its own selection.
static_assert([] {
  for (size_t i = 0; i < COMMANDS.size(); ++i) {
    const Command& c = COMMANDS[i];
    if (c.id != static_cast<CommandId>(i)) return false;
    if (c.scope == KeyScope::Window && !c.run && !c.menu_run) return false;
    if (c.scope == KeyScope::Roll && (c.run || c.menu_run || c.group == 0)) return false;
  }
  return true;
}());

bool rule_holds(EnabledWhen rule, const AppState& app) {
  switch (rule) {
    case Always: return true;
    case UndoLeft: return !app.undo_stack.empty();
    case RedoLeft: return !app.redo_stack.empty();
    case ClipSelected: return app.selection.has_clip;
    case ClipboardFull:
      if (const auto* n = std::get_if<ClipboardNotes>(&app.clipboard)) return !n->notes.empty();
      return std::holds_alternative<ClipboardClip>(app.clipboard);
    case MidiClip: {
      const Clip* c = selected_clip(app);
      return c && c->is_midi();
    }
    case AudioClip: {
      const Clip* c = selected_clip(app);
      return c && c->is_audio();
    }
    case HasTracks: return !app.project.tracks.empty();
  }
  return true;
}

bool chord_matches(const KeyChord& chord, Key key, const Modifiers& mods) {
  auto satisfied = [](Need need, bool held) { return need == Need::Any || (need == Need::Held) == held; };
  return chord.key != Key::Unknown && chord.key == key && satisfied(chord.ctrl, mods.command()) &&
         satisfied(chord.shift, mods.shift);
}

const Command* command_for_key(Key key, const Modifiers& mods) {
  for (const Command& c : COMMANDS)
    if (c.scope == KeyScope::Window)
      for (const KeyChord& chord : c.keys)
        if (chord_matches(chord, key, mods)) return &c;
  return nullptr;
}

const Command* command_for_typed(char32_t ch) {
  for (const Command& c : COMMANDS)
    if (c.scope == KeyScope::Window && c.typed != 0 && c.typed == ch) return &c;
  return nullptr;
}

std::string with_keys(std::string_view pattern, std::initializer_list<CommandId> ids) {
  std::string out;
  const CommandId* next = ids.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (next != ids.end() && pattern.compare(i, 2, "{}") == 0) {
      out += key_text(*next++);
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string typed_text(CommandId id) {
  std::string out;
  if (const char32_t ch = command(id).typed) append_utf8(out, ch);
  return out;
}

void toggle_pen(AppState& app) {
  app.pen_mode = !app.pen_mode;
  app.status = app.pen_mode ? with_keys("Pen on: click or drag in the piano roll to draw notes. Pick Grid / Size, "
                                        "or just drag. {} or {} to leave.",
                                        {TogglePen, Escape})
                            : "Pen off.";
}

}  // namespace quivertane
