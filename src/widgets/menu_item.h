#pragma once
// The command entry every menu is built from. Include only from drawing code.
#include <string>

namespace quivertane {

// One command entry: label, dimmed shortcut text (empty for none), greyed when disabled.
// True when clicked, in which case the open menu is already closed; the caller runs the command.
bool menu_item(const std::string& label, const std::string& shortcut, bool enabled);

}  // namespace quivertane
