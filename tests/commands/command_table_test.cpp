#include <gtest/gtest.h>

#include <map>
#include <set>
#include <regex>
#include <string>
#include <vector>

#include "app/bottom_panel.h"
#include "chrome/help.h"
#include "chrome/menus.h"
#include "chrome/transport_bar.h"
#include "commands/command_table.h"
#include "record/count_in_overlay.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

// The binding a key text describes: "Ctrl+Shift+L" is L with Ctrl and Shift held.
struct ParsedKeys {
  bool ctrl = false, shift = false;
  std::string key;
};
ParsedKeys parse(std::string text) {
  ParsedKeys p;
  for (auto [prefix, flag] : {std::pair{"Ctrl+", &p.ctrl}, std::pair{"Shift+", &p.shift}})
    if (text.rfind(prefix, 0) == 0) {
      *flag = true;
      text.erase(0, std::string(prefix).size());
    }
  p.key = text;
  return p;
}

std::string key_name(Key k) {
  static const std::map<Key, std::string> names = {
      {Key::Escape, "Esc"},       {Key::Space, "Space"},        {Key::Home, "Home"}, {Key::Delete, "Del"},
      {Key::LeftBracket, "["},    {Key::RightBracket, "]"},     {Key::F1, "F1"},
      {Key::Up, "\u2191"},        {Key::Down, "\u2193"},         {Key::Left, "\u2190"},
      {Key::Right, "\u2192"},
  };
  if (auto it = names.find(k); it != names.end()) return it->second;
  if (k >= Key::A && k <= Key::Z) return std::string(1, static_cast<char>('A' + (static_cast<int>(k) - static_cast<int>(Key::A))));
  return "?";
}

// Every key text names the key of the command's first binding and exactly the modifiers it
// needs held; a bound command has a text and a text has a binding.
TEST(CommandTable, EachKeyTextNamesItsBinding) {
  for (const Command& c : COMMANDS) {
    const KeyChord& k = c.keys[0];
    ASSERT_EQ(c.key_text.empty(), k.key == Key::Unknown) << c.name;
    if (c.key_text.empty()) continue;
    const ParsedKeys p = parse(std::string(c.key_text));
    EXPECT_EQ(p.key, key_name(k.key)) << c.name;
    EXPECT_EQ(p.ctrl, k.ctrl == Need::Held) << c.name;
    EXPECT_EQ(p.shift, k.shift == Need::Held) << c.name;
  }
}

// The window's commands are searched in order and the first match runs: no press may match
// two of them. In the roll the first match of a group acts, and no press may reach two groups.
TEST(CommandTable, NoPressRunsTwoCommands) {
  for (int code = 0; code <= static_cast<int>(Key::F12); ++code)
    for (bool ctrl : {false, true})
      for (bool shift : {false, true}) {
        const Key key = static_cast<Key>(code);
        const Modifiers mods{.ctrl = ctrl, .shift = shift};
        int window = 0;
        std::set<uint8_t> roll_groups;
        for (const Command& c : COMMANDS)
          for (const KeyChord& k : c.keys) {
            if (!chord_matches(k, key, mods)) continue;
            if (c.scope == KeyScope::Window) ++window;
            else roll_groups.insert(c.group);
          }
        EXPECT_LE(window, 1) << key_name(key) << " ctrl " << ctrl << " shift " << shift;
        EXPECT_LE(roll_groups.size(), 1u) << key_name(key) << " ctrl " << ctrl << " shift " << shift;
      }
}

void collect(const std::vector<MenuEntry>& entries, std::vector<const MenuEntry*>& out) {
  for (const MenuEntry& e : entries) {
    out.push_back(&e);
    collect(e.entries, out);
  }
}

// A menu shows a shortcut text only for an entry made from the table, and shows that
// command's text; the View menu's labels end with it, eight spaces after the command's label.
TEST(CommandTable, MenusShowTheTablesKeyTexts) {
  auto app = test::make_test_app();
  GuiContext ctx;
  app->selection = Selection::clip_at(0, 0);
  const std::vector<std::vector<MenuEntry>> menus = {
      file_menu_entries(*app, ctx),
      edit_menu_entries(*app),
      track_menu_entries(*app),
      help_menu_entries(app->help_open),
      export_menu_entries(*app),
      clip_menu_entries(*app, clip_menu_flags(*app)),
  };
  int shown = 0;
  for (const auto& menu : menus) {
    std::vector<const MenuEntry*> all;
    collect(menu, all);
    for (const MenuEntry* e : all) {
      if (e->shortcut.empty()) continue;
      ++shown;
      ASSERT_NE(e->command, nullptr) << e->label;
      EXPECT_EQ(e->shortcut, e->command->key_text) << e->label;
    }
  }
  EXPECT_EQ(shown, 22);  // File 4, Edit 10, Help 1, clip 7: the check above is not empty
  std::vector<std::string> view;
  for (const MenuEntry& e : view_menu_entries(app->show_browser, app->show_detail, app->show_keyboard))
    if (e.label.find("        ") != std::string::npos) view.push_back(e.label);
  std::vector<std::string> expected;
  for (CommandId id : {CommandId::ToggleBrowser, CommandId::ToggleDetail, CommandId::ToggleKeyboard,
                       CommandId::FocusTimeline})
    expected.push_back(std::string(command(id).label) + "        " + std::string(key_text(id)));
  EXPECT_EQ(view, expected);
}

// The help grid's key column: the rows that name a command's keys read them from the table
// and join them as the window shows them; no row names a key the table does not bind.
TEST(CommandTable, HelpGridNamesTheTablesKeys) {
  const std::map<size_t, std::string> from_table = {
      {0, "Space"},  {1, "R"},  {2, "Home"},  {3, "M"},  {4, "Ctrl+L"},  {5, "Ctrl+Shift+L"},
      {8, "Z / X"},  {9, "Ctrl+Z / Ctrl+Shift+Z"},  {10, "Ctrl+C / Ctrl+X / Ctrl+V"},  {11, "P"},
      {12, "Esc"},  {13, "B"},  {14, "[  /  ]"},  {15, "Ctrl+D"},  {16, "Delete"},  {19, "Ctrl+A (roll)"},
      {21, "\u2191 \u2193  /  Shift+\u2191 \u2193"},  {22, "\u2190 \u2192  /  Shift+\u2190 \u2192"},
      {23, "Ctrl+U (roll)"},
      {35, "Ctrl+S / Ctrl+O"},  {36, "Ctrl+I / Ctrl+E"},  {38, "F1"},
  };
  for (auto [row, keys] : from_table) EXPECT_EQ(SHORTCUT_ROWS[row].keys, keys) << row;

  const std::regex piece_sep(R"(\s+/\s+)");
  const std::regex a_key(R"((Ctrl\+)?(Shift\+)?([A-Z]|F[0-9]+|Space|Home|Esc|Delete|\[|\]))");
  for (const ShortcutRow& row : SHORTCUT_ROWS) {
    for (std::sregex_token_iterator it(row.keys.begin(), row.keys.end(), piece_sep, -1), end; it != end; ++it) {
      const std::string piece = *it;
      if (!std::regex_match(piece, a_key)) continue;  // a gesture, or a row the table names whole
      bool bound = false;
      for (const Command& c : COMMANDS) bound = bound || piece == c.key_text || piece == c.help_key_text;
      EXPECT_TRUE(bound) << row.keys;
    }
  }
}

// The texts that name a key take it from the table and read exactly as the interface writes
// them: a wrong command or a placeholder left over shows here.
TEST(CommandTable, TextsThatNameAKeyReadAsWritten) {
  auto app = test::make_test_app();
  toggle_pen(*app);
  const std::string pen_on = app->status;
  toggle_pen(*app);
  const std::vector<std::pair<std::string, std::string>> texts = {
      {RECORD_TOOLTIP, "Record (R) - count-in first, then plays your notes into a new clip"},
      {LOOP_TOOLTIP, "Loop on / off (Ctrl+L). Set the range in the bar above the timeline."},
      {HELP_TOOLTIP, "Help & shortcuts (F1)"},
      {metronome_tooltip(app->metronome), "Metronome (M) - right-click for options"},
      {PEN_TOOLTIP, "Pen: draw and edit (P). Click again or press Esc to leave."},
      {pen_on, "Pen on: click or drag in the piano roll to draw notes. Pick Grid / Size, or just drag. P or Esc "
               "to leave."},
      {app->status, "Pen off."},
      {HELP_TIPS[3], "4. Press Space to play. Drag clips to move them. Use \u00d7 on a track to delete it."},
      {HELP_TIPS[5], "6. Edit clips: Split (B), trim to playhead ( [ and ] ), cut / copy / paste."},
      {HELP_TIPS[8], "9. Record: select an instrument track and press R (or the red button). After a 3-beat "
                     "count-in, what you play becomes a new clip."},
      {HELP_TIPS[10], "11. Loop: drag in the thin bar above the timeline to choose the part that repeats, then "
                      "press Ctrl+L (or the Loop button). The loop range is saved with the project."},
      {SHORTCUT_ROWS[1].description, "Record: count-in, then play; R or Space to stop"},
      {SHORTCUT_ROWS[28].description, "Cut it at the click (B cuts at the playhead)"},
      {COUNT_IN_HINT, "Get ready - recording starts after the count-in. Click or press Esc to cancel."},
  };
  for (const auto& [got, want] : texts) EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace quivertane
