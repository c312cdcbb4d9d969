#include "commands/command_table.h"

#include <algorithm>
#include <variant>

#include "edit/clip_ops.h"
#include "edit/loop.h"
#include "edit/pen.h"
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

// Enabled rules of the menus. Stale clip indices still count as a selected clip: the commands
// check them and say why not.
bool undo_left(const AppState& app) { return !app.undo_stack.empty(); }
bool redo_left(const AppState& app) { return !app.redo_stack.empty(); }
bool clip_selected(const AppState& app) { return app.selection.has_clip; }
bool clipboard_full(const AppState& app) {
  if (const auto* n = std::get_if<ClipboardNotes>(&app.clipboard)) return !n->notes.empty();
  return std::holds_alternative<ClipboardClip>(app.clipboard);
}
bool midi_clip(const AppState& app) {
  const Clip* c = selected_clip(app);
  return c && c->is_midi();
}
bool audio_clip(const AppState& app) {
  const Clip* c = selected_clip(app);
  return c && c->is_audio();
}
bool has_tracks(const AppState& app) { return !app.project.tracks.empty(); }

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
constexpr Need SHIFT = Need::Held;
constexpr Need NO_SHIFT = Need::NotHeld;

}  // namespace

using enum CommandId;

// In CommandId order (checked below). Labels and key texts exactly as the menus show them.
constexpr std::array<Command, static_cast<size_t>(Count)> COMMANDS{{
    {NewProject, "new_project", "New Project", "", "", {}, nullptr, on_context<new_project>},
    {OpenProject, "open_project", "Open Project…", "Ctrl+O", "", {ctrl(Key::O)}, nullptr, on_context<open_project>},
    // Ctrl+Shift+S asks for a file even when the project has one.
    {SaveProject, "save_project", "Save Project", "Ctrl+S", "", {ctrl(Key::S)}, nullptr,
     [](C c) { if (c.ctx) save_project(c.app, *c.ctx, c.mods.shift); }},
    {SaveProjectAs, "save_project_as", "Save Project As…", "", "", {}, nullptr,
     [](C c) { if (c.ctx) save_project(c.app, *c.ctx, true); }},
    {ImportAudio, "import_audio", "Import Audio…", "Ctrl+I", "", {ctrl(Key::I)}, nullptr, on_app<import_audio_dialog>},
    {ExportMixdown, "export_mixdown", "Export Mixdown (WAV)…", "Ctrl+E", "", {ctrl(Key::E)}, nullptr,
     on_app<export_mixdown>},
    {ExportStems, "export_stems", "Export Stems (one WAV per track)…", "", "", {}, nullptr, on_app<export_stems>},
    {ExportMidi, "export_midi", "Export MIDI…", "", "", {}, nullptr, on_app<export_midi>},

    {Undo, "undo", "Undo", "Ctrl+Z", "", {ctrl(Key::Z, NO_SHIFT)}, undo_left, on_app<undo>},
    {Redo, "redo", "Redo", "Ctrl+Shift+Z", "", {ctrl(Key::Z, SHIFT)}, redo_left, on_app<redo>},
    {Cut, "cut", "Cut", "Ctrl+X", "", {ctrl(Key::X)}, clip_selected, on_app<cut_selection>, true},
    {Copy, "copy", "Copy", "Ctrl+C", "", {ctrl(Key::C)}, clip_selected,
     [](C c) { copy_selection(c.app); }, true},
    {Paste, "paste", "Paste", "Ctrl+V", "", {ctrl(Key::V)}, clipboard_full, on_app<paste_clipboard>, true},
    {Duplicate, "duplicate", "Duplicate", "Ctrl+D", "", {ctrl(Key::D)}, clip_selected, on_app<duplicate_selection>},
    {DeleteSelection, "delete_selection", "Delete Selection", "Del", "Delete", {key(Key::Delete), key(Key::Backspace)},
     clip_selected, on_app<delete_selection>},
    {Split, "split_at_playhead", "Split at Playhead", "B", "", {plain(Key::B)}, clip_selected,
     on_app<split_at_playhead>},
    {TrimStart, "trim_start_to_playhead", "Trim Start to Playhead", "[", "", {key(Key::LeftBracket)}, clip_selected,
     on_app<trim_start_to_playhead>},
    {TrimEnd, "trim_end_to_playhead", "Trim End to Playhead", "]", "", {key(Key::RightBracket)}, clip_selected,
     on_app<trim_end_to_playhead>},
    {NormalizeAudio, "normalize_audio", "Normalize Audio", "", "", {}, audio_clip,
     [](C c) { normalize_or_reverse_audio(c.app, false); }},
    {ReverseAudio, "reverse_audio", "Reverse Audio", "", "", {}, audio_clip,
     [](C c) { normalize_or_reverse_audio(c.app, true); }},
    {CompressClip, "compress_clip", "Compress ½", "", "", {}, midi_clip, [](C c) { scale_clip_time(c.app, 0.5); }},
    {StretchClip, "stretch_clip", "Stretch ×2", "", "", {}, midi_clip, [](C c) { scale_clip_time(c.app, 2.0); }},

    {AddAudioTrack, "add_audio_track", "Add Audio Track (WAV)…", "", "", {}, nullptr, on_app<import_audio_dialog>},
    // Only the tab: a hidden bottom panel shows the mixer when it is next shown.
    {ShowMixer, "show_mixer", "Show Mixer & Effects", "", "", {}, nullptr, [](C c) { c.app.bottom_tab = 1; }},
    {DeleteTrack, "delete_track", "Delete Selected Track", "", "", {}, has_tracks,
     [](C c) { remove_track(c.app, c.app.current_track); }},

    {ToggleBrowser, "toggle_browser", "Instruments", "Ctrl+B", "", {ctrl(Key::B)}, nullptr,
     [](C c) { c.app.show_browser = !c.app.show_browser; }},
    {ToggleDetail, "toggle_detail", "Piano roll & Mixer", "Ctrl+J", "", {ctrl(Key::J)}, nullptr,
     [](C c) { c.app.show_detail = !c.app.show_detail; }},
    {ToggleKeyboard, "toggle_keyboard", "On-screen keyboard", "Ctrl+Shift+K", "", {ctrl(Key::K, SHIFT)}, nullptr,
     [](C c) { c.app.show_keyboard = !c.app.show_keyboard; }},
    // The key hides every shown panel, or shows all three when none is; the View menu's entry
    // of the same name always hides.
    {FocusTimeline, "focus_timeline", "Focus on the timeline", "Ctrl+Shift+F", "", {ctrl(Key::F, SHIFT)}, nullptr,
     all_panels},
    // The key toggles; the Help menu's entries only open.
    {Help, "help", "Help & Shortcuts", "F1", "", {key(Key::F1)}, nullptr,
     [](C c) { c.app.help_open = !c.app.help_open; }},

    {Escape, "escape", "", "Esc", "", {key(Key::Escape)}, nullptr, escape},
    {PlayPause, "play_pause", "", "Space", "", {key(Key::Space)}, nullptr, play_or_record},
    {Rewind, "rewind", "", "Home", "", {key(Key::Home)}, nullptr, on_app<rewind>},
    {ToggleLoop, "toggle_loop", "", "Ctrl+L", "", {ctrl(Key::L, NO_SHIFT)}, nullptr, on_context<toggle_loop>},
    {LoopSelectedClip, "loop_selected_clip", "", "Ctrl+Shift+L", "", {ctrl(Key::L, SHIFT)}, nullptr,
     on_context<loop_selected_clip>},
    // Nothing while the metronome's stream is missing.
    {Metronome, "metronome", "", "M", "", {key(Key::M)}, nullptr, [](C c) { click_metronome(c.app.metronome); }},
    {TogglePen, "toggle_pen", "", "P", "", {plain(Key::P)}, nullptr, on_app<toggle_pen>},
    {Record, "record", "", "R", "", {plain(Key::R)}, nullptr, on_app<toggle_record>},
    {OctaveDown, "octave_down", "", "Z", "", {plain(Key::Z)}, nullptr, [](C c) { octave_step(c.app, -1); }},
    {OctaveUp, "octave_up", "", "X", "", {plain(Key::X)}, nullptr, [](C c) { octave_step(c.app, 1); }},
}};

static_assert([] {
  for (size_t i = 0; i < COMMANDS.size(); ++i)
    if (COMMANDS[i].id != static_cast<CommandId>(i)) return false;
  return true;
}());

bool chord_matches(const KeyChord& chord, Key key, const Modifiers& mods) {
  auto satisfied = [](Need need, bool held) { return need == Need::Any || (need == Need::Held) == held; };
  return chord.key != Key::Unknown && chord.key == key && satisfied(chord.ctrl, mods.command()) &&
         satisfied(chord.shift, mods.shift);
}

const Command* command_for_key(Key key, const Modifiers& mods) {
  for (const Command& c : COMMANDS)
    for (const KeyChord& chord : c.keys)
      if (chord_matches(chord, key, mods)) return &c;
  return nullptr;
}

}  // namespace quivertane
