#pragma once
// The contents of the help window: the quick-start tips and the table of shortcuts and
// pointer gestures. Fixed texts; they read and change nothing.
#include <array>
#include <string>

namespace quivertane {

// One row of the shortcut table: what to press or do, and what it does. The keys of the
// program's commands come from the command table, also where a text names one.
struct ShortcutRow {
  std::string keys;
  std::string description;
};

extern const std::array<std::string, 11> HELP_TIPS;
extern const std::array<ShortcutRow, 39> SHORTCUT_ROWS;

// The help window's contents, drawn into the open window.
void help_window();

}  // namespace quivertane
