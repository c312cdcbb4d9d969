#include "app/popup_escape.h"

#include <variant>

#include <imgui.h>
#include <imgui_internal.h>

#include "pianoroll/roll_state.h"

namespace quivertane {

void escape_closes_popups(const AppState& app, GuiContext& ctx) {
  if (ctx.input.text_input_active || !ctx.input.has_press(Key::Escape)) return;
  if (std::holds_alternative<RecordCountIn>(app.record)) return;
  // Only what the user saw: a popup the toolkit still lists but that was not drawn (its
  // button went away) is no reason to swallow the key.
  bool menu_shown = false;
  for (const ImGuiPopupData& p : GImGui->OpenPopupStack) menu_shown = menu_shown || (p.Window && p.Window->WasActive);
  NoteHoverState hover = ctx.temp.get_or(NOTE_HOVER_STATE_ID, NoteHoverState{});
  const ImGuiWindow* velocity = ImGui::FindWindowByName(VELOCITY_POPUP_WINDOW);
  const bool velocity_shown = hover.popup_note && velocity && velocity->WasActive;
  if (!menu_shown && !velocity_shown) return;
  ctx.input.take_press(Key::Escape, [](const Modifiers&) { return true; });
  if (!GImGui->OpenPopupStack.empty()) ImGui::ClosePopupToLevel(0, true);
  if (velocity_shown) {
    hover.popup_note.reset();
    ctx.temp.set(NOTE_HOVER_STATE_ID, hover);
  }
}

}  // namespace quivertane
