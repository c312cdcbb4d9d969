#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "chrome/help.h"
#include "chrome/menus.h"
#include "commands/command_table.h"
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

// The table is searched in order and the first match runs: no press may match two commands.
TEST(CommandTable, NoPressRunsTwoCommands) {
  for (int code = 0; code <= static_cast<int>(Key::F12); ++code)
    for (bool ctrl : {false, true})
      for (bool shift : {false, true}) {
        const Key key = static_cast<Key>(code);
        const Modifiers mods{.ctrl = ctrl, .shift = shift};
        int matches = 0;
        for (const Command& c : COMMANDS)
          for (const KeyChord& k : c.keys) matches += chord_matches(k, key, mods) ? 1 : 0;
        EXPECT_LE(matches, 1) << key_name(key) << " ctrl " << ctrl << " shift " << shift;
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
      {12, "Esc"},  {13, "B"},  {14, "[  /  ]"},  {15, "Ctrl+D"},  {16, "Delete"},
      {35, "Ctrl+S / Ctrl+O"},  {36, "Ctrl+I / Ctrl+E"},  {38, "F1"},
  };
  for (auto [row, keys] : from_table) EXPECT_EQ(SHORTCUT_ROWS[row].keys, keys) << row;

  const std::regex piece_sep(R"(\s+/\s+)");
  const std::regex a_key(R"((Ctrl\+)?(Shift\+)?([A-Z]|F[0-9]+|Space|Home|Esc|Delete|\[|\]))");
  for (const ShortcutRow& row : SHORTCUT_ROWS) {
    for (std::sregex_token_iterator it(row.keys.begin(), row.keys.end(), piece_sep, -1), end; it != end; ++it) {
      const std::string piece = *it;
      if (!std::regex_match(piece, a_key)) continue;  // a gesture, or one of the roll's own keys
      bool bound = false;
      for (const Command& c : COMMANDS) bound = bound || piece == c.key_text || piece == c.help_key_text;
      EXPECT_TRUE(bound) << row.keys;
    }
  }
}

}  // namespace
}  // namespace quivertane
