/*
 * Forwards a cursor request to the GuiContext stored in the toolkit's IO user data, if there is
 * one.
 */
#include "platform/frame_cursor.h"

#include <imgui.h>

#include "platform/gui_context.h"

namespace quivertane {

void set_frame_cursor(CursorKind kind) {
  if (auto* ctx = static_cast<GuiContext*>(ImGui::GetIO().UserData)) set_cursor(*ctx, kind);
}

}  // namespace quivertane
