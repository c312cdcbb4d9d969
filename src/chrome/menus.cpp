/*
 * Builds the contents of the menus as MenuEntry values: commands, checkboxes, submenus and
 * separators. Command entries take their label, key text, enabled rule and action from the command
 * table. View and Help entries instead run the command's menu action on bools the caller passes by
 * reference, and the clip menu's entries are enabled by the ClipMenuFlags of the current frame.
 * activate carries out a picked entry. The actions and check entries keep references to app, the
 * command and the caller's bools, so entries are only usable while those exist.
 */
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
  // The action captures app and the command by reference and ctx as a pointer, which is null for
  // every menu except File.
  MenuEntry e = command_entry(std::string(c.label), std::string(c.key_text), command_enabled(c, app),
                              [&app, ctx, &c] { c.run({app, ctx}); });
  // Kept so that callers can read the command's other fields, as short_entry and clip_menu_entries
  // do.
  e.command = &c;
  return e;
}

// The same in a menu of a button, the Export and clip menus: its shorter label.
MenuEntry short_entry(AppState& app, CommandId id) {
  MenuEntry e = table_entry(app, nullptr, id);
  // The short label replaces the full one only where the table sets one.
  if (!e.command->short_label.empty()) e.label = std::string(e.command->short_label);
  return e;
}

// The View menu's label of a command: the key is part of it, eight spaces after the name.
std::string label_with_key(CommandId id) {
  const Command& c = command(id);
  // A command without key text gets its plain label.
  return c.key_text.empty() ? std::string(c.label) : std::string(c.label) + "        " + std::string(c.key_text);
}

// An entry of the View or Help menu: it runs the command's menu action on the switches the
// menu is handed. Always enabled: the menus are handed no state to judge a rule by.
MenuEntry switch_entry(CommandId id, const MenuSwitches& switches, std::string label, std::string shortcut) {
  const Command& c = command(id);
  // switches is copied into the action, but its pointers still refer to the caller's bools.
  MenuEntry e = command_entry(std::move(label), std::move(shortcut), true, [switches, &c] { c.menu_run(switches); });
  e.command = &c;
  return e;
}

// The instrument submenus of "Add Instrument": one per category, instruments by ascending id.
std::vector<MenuEntry> instrument_submenus(AppState& app) {
  std::vector<MenuEntry> categories;
  // Every category scans all instrument ids and keeps its own, which yields id order; a category
  // with no instruments gets an empty submenu.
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

// A default-constructed MenuEntry serves as the separator.
MenuEntry separator_entry() { return MenuEntry{}; }

void activate(const MenuEntry& entry) {
  // A command runs only when it is enabled and has an action, and a check flips its flag; submenus
  // and separators do nothing here.
  if (entry.kind == MenuEntryKind::Command && entry.enabled && entry.run) entry.run();
  if (entry.kind == MenuEntryKind::Check && entry.flag) *entry.flag = !*entry.flag;
}

std::vector<MenuEntry> file_menu_entries(AppState& app, GuiContext& ctx) {
  // File entries get ctx; the other menus' entries get a null context.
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
  // Has no entries; it carries the caller's body callback instead.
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
  const MenuSwitches switches{.show_browser = &show_browser, .show_detail = &show_detail,
                              .show_keyboard = &show_keyboard};
  // The key is part of the label, so the shortcut column stays empty.
  auto e = [&](CommandId id) { return switch_entry(id, switches, label_with_key(id), ""); };
  return {
      check_entry(label_with_key(ToggleBrowser), show_browser),
      check_entry(label_with_key(ToggleDetail), show_detail),
      check_entry(label_with_key(ToggleKeyboard), show_keyboard),
      separator_entry(),
      e(FocusTimeline),
      e(ShowEverything),
  };
}

std::vector<MenuEntry> help_menu_entries(bool& help_open) {
  const MenuSwitches switches{.help_open = &help_open};
  auto e = [&](CommandId id) {
    // Help entries show the key in the shortcut column instead.
    return switch_entry(id, switches, std::string(command(id).label), std::string(key_text(id)));
  };
  return {e(Help), e(About)};
}

std::vector<MenuEntry> export_menu_entries(AppState& app) {
  // The File menu's exports, without their keys.
  std::vector<MenuEntry> entries{short_entry(app, ExportMixdown), short_entry(app, ExportStems),
                                 short_entry(app, ExportMidi)};
  for (MenuEntry& e : entries) e.shortcut.clear();
  return entries;
}

ClipMenuFlags clip_menu_flags(const AppState& app) {
  using enum EnabledWhen;
  return {rule_holds(ClipSelected, app), rule_holds(MidiClip, app), rule_holds(ClipboardFull, app),
          rule_holds(AudioClip, app)};
}

// Any rule other than these four allows the entry.
bool ClipMenuFlags::allow(EnabledWhen rule) const {
  switch (rule) {
    case EnabledWhen::ClipSelected: return clip_selected;
    case EnabledWhen::MidiClip: return midi_clip;
    case EnabledWhen::ClipboardFull: return clipboard_full;
    case EnabledWhen::AudioClip: return audio_clip;
    default: return true;
  }
}

std::vector<MenuEntry> clip_menu_entries(AppState& app, const ClipMenuFlags& flags) {
  // Enabled by the bottom panel's flags of this frame, each entry by its command's rule.
  auto e = [&](CommandId id) {
    MenuEntry entry = short_entry(app, id);
    // Replaces the enabled state command_enabled gave with the flags' verdict on the command's
    // rule.
    entry.enabled = flags.allow(entry.command->enabled);
    return entry;
  };
  return {
      e(Split), e(TrimStart), e(TrimEnd), separator_entry(),
      e(CompressClip), e(StretchClip), separator_entry(),
      e(Cut), e(Copy), e(Paste), e(DeleteSelection), separator_entry(),
      e(NormalizeAudio), e(ReverseAudio),
  };
}

}  // namespace quivertane
