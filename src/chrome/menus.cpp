#include "chrome/menus.h"

#include <string>
#include <variant>

#include "edit/clip_ops.h"
#include "edit/selection.h"
#include "edit/undo.h"
#include "files/audio_actions.h"
#include "files/midi_actions.h"
#include "files/project_actions.h"
#include "model/instruments.h"

namespace quivertane {
namespace {

bool clipboard_full(const AppState& app) {
  if (const auto* n = std::get_if<ClipboardNotes>(&app.clipboard)) return !n->notes.empty();
  return std::holds_alternative<ClipboardClip>(app.clipboard);
}

bool selected_audio_clip(const AppState& app) {
  const Clip* c = selected_clip(app);
  return c && c->is_audio();
}

// The instrument submenus of "Add Instrument": one per category, instruments by ascending id.
std::vector<MenuEntry> instrument_submenus(AppState& app) {
  std::vector<MenuEntry> categories;
  for (int c = 0; c < CATEGORY_COUNT; ++c) {
    std::vector<MenuEntry> instruments;
    for (int id = 0; id < INSTRUMENT_COUNT; ++id) {
      const auto iid = static_cast<InstrumentId>(id);
      if (instrument_category(iid) != c) continue;
      instruments.push_back(command_entry(std::string(instrument_name(iid)), "", true,
                                          [&app, iid] { add_track_with_instrument(app, iid); }));
    }
    categories.push_back(
        submenu_entry(std::string(category_name(static_cast<InstrumentCategory>(c))), std::move(instruments)));
  }
  return categories;
}

}  // namespace

MenuEntry command_entry(std::string label, std::string shortcut, bool enabled, std::function<void()> run) {
  MenuEntry e;
  e.kind = MenuEntryKind::Command;
  e.label = std::move(label);
  e.shortcut = std::move(shortcut);
  e.enabled = enabled;
  e.run = std::move(run);
  return e;
}

MenuEntry check_entry(std::string label, bool& flag) {
  MenuEntry e;
  e.kind = MenuEntryKind::Check;
  e.label = std::move(label);
  e.flag = &flag;
  return e;
}

MenuEntry submenu_entry(std::string label, std::vector<MenuEntry> entries) {
  MenuEntry e;
  e.kind = MenuEntryKind::Submenu;
  e.label = std::move(label);
  e.entries = std::move(entries);
  return e;
}

MenuEntry separator_entry() { return MenuEntry{}; }

void activate(const MenuEntry& entry) {
  if (entry.kind == MenuEntryKind::Command && entry.enabled && entry.run) entry.run();
  if (entry.kind == MenuEntryKind::Check && entry.flag) *entry.flag = !*entry.flag;
}

std::vector<MenuEntry> file_menu_entries(AppState& app, GuiContext& ctx) {
  return {
      command_entry("New Project", "", true, [&] { new_project(app, ctx); }),
      command_entry("Open Project…", "Ctrl+O", true, [&] { open_project(app, ctx); }),
      command_entry("Save Project", "Ctrl+S", true, [&] { save_project(app, ctx, false); }),
      command_entry("Save Project As…", "", true, [&] { save_project(app, ctx, true); }),
      separator_entry(),
      command_entry("Import Audio…", "Ctrl+I", true, [&] { import_audio_dialog(app); }),
      separator_entry(),
      command_entry("Export Mixdown (WAV)…", "Ctrl+E", true, [&] { export_mixdown(app); }),
      command_entry("Export Stems (one WAV per track)…", "", true, [&] { export_stems(app); }),
      command_entry("Export MIDI…", "", true, [&] { export_midi(app); }),
  };
}

std::vector<MenuEntry> edit_menu_entries(AppState& app) {
  // Stale clip indices still enable the clip entries: the commands check them and say why not.
  const bool clip = app.selection.has_clip;
  const bool audio = selected_audio_clip(app);
  return {
      command_entry("Undo", "Ctrl+Z", !app.undo_stack.empty(), [&] { undo(app); }),
      command_entry("Redo", "Ctrl+Shift+Z", !app.redo_stack.empty(), [&] { redo(app); }),
      separator_entry(),
      command_entry("Cut", "Ctrl+X", clip, [&] { cut_selection(app); }),
      command_entry("Copy", "Ctrl+C", clip, [&] { copy_selection(app); }),
      command_entry("Paste", "Ctrl+V", clipboard_full(app), [&] { paste_clipboard(app); }),
      command_entry("Duplicate", "Ctrl+D", clip, [&] { duplicate_selection(app); }),
      command_entry("Delete Selection", "Del", clip, [&] { delete_selection(app); }),
      separator_entry(),
      command_entry("Split at Playhead", "B", clip, [&] { split_at_playhead(app); }),
      command_entry("Trim Start to Playhead", "[", clip, [&] { trim_start_to_playhead(app); }),
      command_entry("Trim End to Playhead", "]", clip, [&] { trim_end_to_playhead(app); }),
      separator_entry(),
      command_entry("Normalize Audio", "", audio, [&] { normalize_or_reverse_audio(app, false); }),
      command_entry("Reverse Audio", "", audio, [&] { normalize_or_reverse_audio(app, true); }),
  };
}

std::vector<MenuEntry> track_menu_entries(AppState& app, std::function<bool()> midi_input_body) {
  MenuEntry midi_input = submenu_entry("MIDI Input", {});
  midi_input.body = std::move(midi_input_body);
  return {
      submenu_entry("Add Instrument", instrument_submenus(app)),
      command_entry("Add Audio Track (WAV)…", "", true, [&] { import_audio_dialog(app); }),
      separator_entry(),
      // Only the tab: a hidden bottom panel shows the mixer when it is next shown.
      command_entry("Show Mixer & Effects", "", true, [&] { app.bottom_tab = 1; }),
      separator_entry(),
      check_entry("Count-in before recording (" + std::to_string(static_cast<int>(COUNT_IN_BEATS)) + " beats)",
                  app.count_in),
      std::move(midi_input),
      separator_entry(),
      command_entry("Delete Selected Track", "", !app.project.tracks.empty(),
                    [&] { remove_track(app, app.current_track); }),
  };
}

std::vector<MenuEntry> view_menu_entries(bool& show_browser, bool& show_detail, bool& show_keyboard) {
  // The shortcut is part of these labels, eight spaces after the name.
  return {
      check_entry("Instruments        Ctrl+B", show_browser),
      check_entry("Piano roll & Mixer        Ctrl+J", show_detail),
      check_entry("On-screen keyboard        Ctrl+Shift+K", show_keyboard),
      separator_entry(),
      // Unlike its key, which shows all three again when all are hidden, this always hides.
      command_entry("Focus on the timeline        Ctrl+Shift+F", "", true,
                    [&] { show_browser = show_detail = show_keyboard = false; }),
      command_entry("Show everything", "", true, [&] { show_browser = show_detail = show_keyboard = true; }),
  };
}

std::vector<MenuEntry> help_menu_entries(bool& help_open) {
  // Both set rather than toggle: choosing one with the window open leaves it open.
  return {
      command_entry("Help & Shortcuts", "F1", true, [&] { help_open = true; }),
      command_entry("About Quivertane", "", true, [&] { help_open = true; }),
  };
}

std::vector<MenuEntry> export_menu_entries(AppState& app) {
  return {
      command_entry("Mixdown (WAV)…", "", true, [&] { export_mixdown(app); }),
      command_entry("Stems (one WAV per track)…", "", true, [&] { export_stems(app); }),
      command_entry("MIDI file…", "", true, [&] { export_midi(app); }),
  };
}

ClipMenuFlags clip_menu_flags(const AppState& app) {
  const Clip* c = selected_clip(app);
  return {app.selection.has_clip, c && c->is_midi(), clipboard_full(app), c && c->is_audio()};
}

std::vector<MenuEntry> clip_menu_entries(AppState& app, const ClipMenuFlags& f) {
  return {
      command_entry("Split at playhead", "B", f.clip_selected, [&] { split_at_playhead(app); }),
      command_entry("Trim start to playhead", "[", f.clip_selected, [&] { trim_start_to_playhead(app); }),
      command_entry("Trim end to playhead", "]", f.clip_selected, [&] { trim_end_to_playhead(app); }),
      separator_entry(),
      command_entry("Compress ½", "", f.midi_clip, [&] { scale_clip_time(app, 0.5); }),
      command_entry("Stretch ×2", "", f.midi_clip, [&] { scale_clip_time(app, 2.0); }),
      separator_entry(),
      command_entry("Cut", "Ctrl+X", f.clip_selected, [&] { cut_selection(app); }),
      command_entry("Copy", "Ctrl+C", f.clip_selected, [&] { copy_selection(app); }),
      command_entry("Paste", "Ctrl+V", f.clipboard_full, [&] { paste_clipboard(app); }),
      command_entry("Delete", "Del", f.clip_selected, [&] { delete_selection(app); }),
      separator_entry(),
      command_entry("Normalize audio", "", f.audio_clip, [&] { normalize_or_reverse_audio(app, false); }),
      command_entry("Reverse audio", "", f.audio_clip, [&] { normalize_or_reverse_audio(app, true); }),
  };
}

}  // namespace quivertane
