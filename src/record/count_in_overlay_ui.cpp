/*
 * While the record state is a count-in, covers the screen each frame with a borderless,
 * backgroundless window showing the digit, three beat dots and the cancel hint, all taken from
 * count_in_overlay at the beats elapsed. A left click anywhere on it cancels the count-in once the
 * window is closed.
 */
#include <imgui.h>

#include "state/app_state.h"
#include "widgets/anchored_text.h"
#include "widgets/fonts.h"
#include "widgets/imgui_colors.h"
#include "record/count_in_overlay.h"

namespace quivertane {

void draw_count_in_overlay(AppState& app, RecordClock::time_point now) {
  const auto* count_in = std::get_if<RecordCountIn>(&app.record);
  if (!count_in) return;
  const CountInOverlay view = count_in_overlay(count_in_elapsed_beats(app, count_in->started, now));

  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(screen);
  ImGui::SetNextWindowFocus();  // above every panel, so the click lands here
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                 ImGuiWindowFlags_NoNav;
  bool clicked = false;
  if (ImGui::Begin("##count_in_overlay", nullptr, flags)) {
    // Dear ImGui rejects a zero-sized button, so a 0×0 display (a minimised window) gets a 1×1 one
    // instead.
    ImGui::InvisibleButton("##count_in_cancel", screen.x > 0 && screen.y > 0 ? screen : ImVec2(1, 1));
    clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 c(screen.x * 0.5f, screen.y * 0.5f);
    centred_text(draw, digits_font(), view.digit_size, ImVec2(c.x, c.y - 40), to_u32(view.digit_color),
                 view.digit.c_str());
    // Dots sit 30 px apart, centred: at c.x-30, c.x and c.x+30.
    for (int i = 0; i < 3; ++i)
      draw->AddCircleFilled(ImVec2(c.x - 30 + 30.0f * i, c.y + 190), 7.0f, to_u32(view.dots[i]));
    centred_text(draw, text_font(15.0f), 15.0f, ImVec2(c.x, c.y + 235), to_u32(TEXT_GREY), COUNT_IN_HINT);
  }
  // End and the pops run even when Begin returned false, as ImGui requires; two pops match the two
  // pushes.
  ImGui::End();
  ImGui::PopStyleVar(2);
  // The cancel waits until the window and style stack are closed.
  if (clicked) cancel_count_in(app);
}

}  // namespace quivertane
