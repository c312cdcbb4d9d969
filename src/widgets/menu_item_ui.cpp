#include "widgets/menu_item.h"

#include <imgui.h>

namespace quivertane {

bool menu_item(const std::string& label, const std::string& shortcut, bool enabled) {
  // A clicked item closes its menu and every menu it hangs from.
  return ImGui::MenuItem(label.c_str(), shortcut.empty() ? nullptr : shortcut.c_str(), false, enabled);
}

}  // namespace quivertane
