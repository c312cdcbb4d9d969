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

// Commands that need nothing but the application state, or it and the context. Lambdas, not
// function templates: GCC's null-pointer sanitizer cannot prove a template's address non-null
// in a constant expression, and the table's check below would not compile under it.
template <auto F>
constexpr auto on_app = [](C c) { F(c.app); };
template <auto F>
constexpr auto on_context = [](C c) {
  if (c.ctx) F(c.app, *c.ctx);
};

using enum CommandId;
using enum EnabledWhen;
constexpr KeyScope ROLL = KeyScope::Roll;

// In CommandId order (checked below). Labels exactly as the menus show them; each command's
// keys and key text are its key data's (command_keys.h), copied in by with_key_data.
constexpr std::array<Command, COMMAND_COUNT> ROWS{{
    {.id = NewProject, .name = "new_project", .label = "New Project", .run = on_context<new_project>},
    {.id = OpenProject, .name = "open_project", .label = "Open Project…", .run = on_context<open_project>},
    // With Shift it asks for a file even when the project has one.
    {.id = SaveProject, .name = "save_project", .label = "Save Project",
     .run = [](C c) { if (c.ctx) save_project(c.app, *c.ctx, c.mods.shift); }},
    {.id = SaveProjectAs, .name = "save_project_as", .label = "Save Project As…",
     .run = [](C c) { if (c.ctx) save_project(c.app, *c.ctx, true); }},
    {.id = ImportAudio, .name = "import_audio", .label = "Import Audio…", .run = on_app<import_audio_dialog>},
    {.id = ExportMixdown, .name = "export_mixdown", .label = "Export Mixdown (WAV)…",
     .short_label = "Mixdown (WAV)…", .run = on_app<export_mixdown>},
    {.id = ExportStems, .name = "export_stems", .label = "Export Stems (one WAV per track)…",
     .short_label = "Stems (one WAV per track)…", .run = on_app<export_stems>},
    {.id = ExportMidi, .name = "export_midi", .label = "Export MIDI…", .short_label = "MIDI file…",
     .run = on_app<export_midi>},

    {.id = Undo, .name = "undo", .label = "Undo", .enabled = UndoLeft, .run = on_app<undo>},
    {.id = Redo, .name = "redo", .label = "Redo", .enabled = RedoLeft, .run = on_app<redo>},
    {.id = Cut, .name = "cut", .label = "Cut", .enabled = ClipSelected, .run = on_app<cut_selection>,
     .clipboard = true},
    {.id = Copy, .name = "copy", .label = "Copy", .enabled = ClipSelected,
     .run = [](C c) { copy_selection(c.app); }, .clipboard = true},
    {.id = Paste, .name = "paste", .label = "Paste", .enabled = ClipboardFull, .run = on_app<paste_clipboard>,
     .clipboard = true},
    {.id = Duplicate, .name = "duplicate", .label = "Duplicate", .enabled = ClipSelected,
     .run = on_app<duplicate_selection>},
    {.id = DeleteSelection, .name = "delete_selection", .label = "Delete Selection", .short_label = "Delete",
     .enabled = ClipSelected, .run = on_app<delete_selection>},
    {.id = Split, .name = "split_at_playhead", .label = "Split at Playhead", .short_label = "Split at playhead",
     .enabled = ClipSelected, .run = on_app<split_at_playhead>},
    {.id = TrimStart, .name = "trim_start_to_playhead", .label = "Trim Start to Playhead",
     .short_label = "Trim start to playhead", .enabled = ClipSelected, .run = on_app<trim_start_to_playhead>},
    {.id = TrimEnd, .name = "trim_end_to_playhead", .label = "Trim End to Playhead",
     .short_label = "Trim end to playhead", .enabled = ClipSelected, .run = on_app<trim_end_to_playhead>},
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

    {.id = ToggleBrowser, .name = "toggle_browser", .label = "Instruments",
     .run = [](C c) { c.app.show_browser = !c.app.show_browser; }},
    {.id = ToggleDetail, .name = "toggle_detail", .label = "Piano roll & Mixer",
     .run = [](C c) { c.app.show_detail = !c.app.show_detail; }},
    {.id = ToggleKeyboard, .name = "toggle_keyboard", .label = "On-screen keyboard",
     .run = [](C c) { c.app.show_keyboard = !c.app.show_keyboard; }},
    // The key hides every shown panel, or shows all three when none is; the View menu's entry
    // always hides.
    {.id = FocusTimeline, .name = "focus_timeline", .label = "Focus on the timeline", .run = all_panels,
     .menu_run = [](M s) { show_panels(s, false); }},
    {.id = ShowEverything, .name = "show_everything", .label = "Show everything",
     .menu_run = [](M s) { show_panels(s, true); }},
    // The key (and "?" typed) toggles; the Help menu's entries only open.
    {.id = Help, .name = "help", .label = "Help & Shortcuts", .run = [](C c) { c.app.help_open = !c.app.help_open; },
     .menu_run = [](M s) { *s.help_open = true; }},
    {.id = About, .name = "about", .label = "About Quivertane", .menu_run = [](M s) { *s.help_open = true; }},

    {.id = Escape, .name = "escape", .run = escape},
    {.id = PlayPause, .name = "play_pause", .run = play_or_record},
    {.id = Rewind, .name = "rewind", .run = on_app<rewind>},
    {.id = ToggleLoop, .name = "toggle_loop", .run = on_context<toggle_loop>},
    {.id = LoopSelectedClip, .name = "loop_selected_clip", .run = on_context<loop_selected_clip>},
    // Nothing while the metronome's stream is missing.
    {.id = Metronome, .name = "metronome", .run = [](C c) { click_metronome(c.app.metronome); }},
    {.id = TogglePen, .name = "toggle_pen", .run = on_app<toggle_pen>},
    {.id = Record, .name = "record", .run = on_app<toggle_record>},
    {.id = OctaveDown, .name = "octave_down", .run = [](C c) { octave_step(c.app, -1); }},
    {.id = OctaveUp, .name = "octave_up", .run = [](C c) { octave_step(c.app, 1); }},

    // The roll's, one group a line or block. Quantize, transpose, length and nudge act on the
    // selection as it stood when the roll's keys began in that frame.
    {.id = SelectAllNotes, .name = "select_all_notes", .scope = ROLL, .group = 1},
    {.id = ClearNoteSelection, .name = "clear_note_selection", .scope = ROLL, .group = 2},
    {.id = QuantizeNotes, .name = "quantize_notes", .scope = ROLL, .group = 3, .needs_notes = true},
    // By an octave, else by a semitone: Shift held picks the octave.
    {.id = TransposeOctaveUp, .name = "transpose_octave_up", .scope = ROLL, .group = 4, .needs_notes = true},
    {.id = TransposeOctaveDown, .name = "transpose_octave_down", .scope = ROLL, .group = 4, .needs_notes = true},
    {.id = TransposeUp, .name = "transpose_up", .scope = ROLL, .group = 4, .needs_notes = true},
    {.id = TransposeDown, .name = "transpose_down", .scope = ROLL, .group = 4, .needs_notes = true},
    // Longer or shorter by a grid step with Shift, else a grid step later or earlier.
    {.id = LengthenNotes, .name = "lengthen_notes", .scope = ROLL, .group = 5, .needs_notes = true},
    {.id = ShortenNotes, .name = "shorten_notes", .scope = ROLL, .group = 5, .needs_notes = true},
    {.id = NudgeLater, .name = "nudge_later", .scope = ROLL, .group = 5, .needs_notes = true},
    {.id = NudgeEarlier, .name = "nudge_earlier", .scope = ROLL, .group = 5, .needs_notes = true},
}};

// In order, and no key written here; the window's commands run from the table (keys, menus or
// both), the roll's from the roll, which acts on its own selection.
static_assert([] {
  for (size_t i = 0; i < ROWS.size(); ++i) {
    const Command& c = ROWS[i];
    if (c.id != static_cast<CommandId>(i)) return false;
    if (!c.key_text.empty() || !c.help_key_text.empty() || c.keys[0].key != Key::Unknown || c.typed != 0)
      return false;
    if (c.scope == KeyScope::Window && !c.run && !c.menu_run) return false;
    if (c.scope == KeyScope::Roll && (c.run || c.menu_run || c.group == 0)) return false;
  }
  return true;
}());

constexpr std::array<Command, COMMAND_COUNT> with_key_data(std::array<Command, COMMAND_COUNT> rows) {
  for (Command& c : rows) {
    const CommandKeys& k = command_keys(c.id);
    c.key_text = k.key_text;
    c.help_key_text = k.help_key_text;
    c.keys = k.keys;
    c.typed = k.typed;
  }
  return rows;
}

}  // namespace

constexpr std::array<Command, COMMAND_COUNT> COMMANDS = with_key_data(ROWS);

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

void toggle_pen(AppState& app) {
  app.pen_mode = !app.pen_mode;
  app.status = app.pen_mode ? with_keys("Pen on: click or drag in the piano roll to draw notes. Pick Grid / Size, "
                                        "or just drag. {} or {} to leave.",
                                        {TogglePen, Escape})
                            : "Pen off.";
}

}  // namespace quivertane
