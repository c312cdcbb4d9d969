#include "chrome/menus.h"

#include <string>

#include "commands/command_table.h"
#include "edit/clip_ops.h"
#include "model/instruments.h"

namespace quivertane {
namespace {

using enum CommandId;

// A command entry made from the command table: its label, key text, enabled rule and action.
MenuEntry table_entry(AppState& app, GuiContext* ctx, CommandId id) {
  const Command& c = command(id);
  MenuEntry e = command_entry(std::string(c.label), std::string(c.key_text), command_enabled(c, app),
                              [&app, ctx, &c] { c.run({app, ctx}); });
  e.command = &c;
  return e;
}

// The same command under a menu's own label and without its key text.
MenuEntry relabelled(MenuEntry e, std::string label) {
  e.label = std::move(label);
  e.shortcut.clear();
  return e;
}

// A check or command entry of the View menu: the key is part of its label, eight spaces after
// the name.
std::string with_key(CommandId id) {
  return std::string(command(id).label) + "        " + std::string(key_text(id));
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
  auto e = [&](CommandId id) { return table_entry(app, &ctx, id); };
  return {
      e(NewProject), e(OpenProject), e(SaveProject), e(SaveProjectAs), separator_entry(),
      e(ImportAudio), separator_entry(),
      e(ExportMixdown), e(ExportStems), e(ExportMidi),
  };
}

std::vector<MenuEntry> edit_menu_entries(AppState& app) {
  auto e = [&](CommandId id) { return table_entry(app, nullptr, id); };
  return {
      e(Undo), e(Redo), separator_entry(),
      e(Cut), e(Copy), e(Paste), e(Duplicate), e(DeleteSelection), separator_entry(),
      e(Split), e(TrimStart), e(TrimEnd), separator_entry(),
      e(NormalizeAudio), e(ReverseAudio),
  };
}

std::vector<MenuEntry> track_menu_entries(AppState& app, std::function<bool()> midi_input_body) {
  MenuEntry midi_input = submenu_entry("MIDI Input", {});
  midi_input.body = std::move(midi_input_body);
  return {
      submenu_entry("Add Instrument", instrument_submenus(app)),
      table_entry(app, nullptr, AddAudioTrack),
      separator_entry(),
      table_entry(app, nullptr, ShowMixer),
      separator_entry(),
      check_entry("Count-in before recording (" + std::to_string(static_cast<int>(COUNT_IN_BEATS)) + " beats)",
                  app.count_in),
      std::move(midi_input),
      separator_entry(),
      table_entry(app, nullptr, DeleteTrack),
  };
}

std::vector<MenuEntry> view_menu_entries(bool& show_browser, bool& show_detail, bool& show_keyboard) {
  return {
      check_entry(with_key(ToggleBrowser), show_browser),
      check_entry(with_key(ToggleDetail), show_detail),
      check_entry(with_key(ToggleKeyboard), show_keyboard),
      separator_entry(),
      // Unlike its key, which shows all three again when all are hidden, this always hides.
      command_entry(with_key(FocusTimeline), "", true,
                    [&] { show_browser = show_detail = show_keyboard = false; }),
      command_entry("Show everything", "", true, [&] { show_browser = show_detail = show_keyboard = true; }),
  };
}

std::vector<MenuEntry> help_menu_entries(bool& help_open) {
  // Both set rather than toggle (unlike the key): choosing one with the window open leaves it open.
  MenuEntry help = command_entry(std::string(command(Help).label), std::string(key_text(Help)), true,
                                 [&] { help_open = true; });
  help.command = &command(Help);
  return {
      std::move(help),
      command_entry("About Quivertane", "", true, [&] { help_open = true; }),
  };
}

std::vector<MenuEntry> export_menu_entries(AppState& app) {
  // The File menu's exports under shorter labels.
  return {
      relabelled(table_entry(app, nullptr, ExportMixdown), "Mixdown (WAV)…"),
      relabelled(table_entry(app, nullptr, ExportStems), "Stems (one WAV per track)…"),
      relabelled(table_entry(app, nullptr, ExportMidi), "MIDI file…"),
  };
}

ClipMenuFlags clip_menu_flags(const AppState& app) {
  auto on = [&](CommandId id) { return command_enabled(command(id), app); };
  return {on(Split), on(CompressClip), on(Paste), on(NormalizeAudio)};
}

std::vector<MenuEntry> clip_menu_entries(AppState& app, const ClipMenuFlags& f) {
  // Sentence-case labels, enabled by the bottom panel's flags of this frame.
  auto e = [&](CommandId id, std::string label, bool enabled) {
    MenuEntry entry = table_entry(app, nullptr, id);
    entry.label = std::move(label);
    entry.enabled = enabled;
    return entry;
  };
  return {
      e(Split, "Split at playhead", f.clip_selected),
      e(TrimStart, "Trim start to playhead", f.clip_selected),
      e(TrimEnd, "Trim end to playhead", f.clip_selected),
      separator_entry(),
      e(CompressClip, "Compress ½", f.midi_clip),
      e(StretchClip, "Stretch ×2", f.midi_clip),
      separator_entry(),
      e(Cut, "Cut", f.clip_selected),
      e(Copy, "Copy", f.clip_selected),
      e(Paste, "Paste", f.clipboard_full),
      e(DeleteSelection, "Delete", f.clip_selected),
      separator_entry(),
      e(NormalizeAudio, "Normalize audio", f.audio_clip),
      e(ReverseAudio, "Reverse audio", f.audio_clip),
  };
}

}  // namespace quivertane
