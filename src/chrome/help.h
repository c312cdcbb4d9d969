#pragma once
// The contents of the help window: the quick-start tips and the table of shortcuts and
// pointer gestures. Fixed texts; they read and change nothing.
#include <array>
#include <string_view>

namespace quivertane {

// One row of the shortcut table: what to press or do, and what it does.
struct ShortcutRow {
  std::string_view keys;
  std::string_view description;
};

extern const std::array<std::string_view, 11> HELP_TIPS;
extern const std::array<ShortcutRow, 39> SHORTCUT_ROWS;

// The help window's contents, drawn into the open window.
void help_window();

}  // namespace quivertane
