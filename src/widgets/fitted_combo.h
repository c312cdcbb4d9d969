#pragma once
// A drop-down of a fixed width whose closed state shows its whole value. The toolkit's own
// closed drop-down gives its wide padding and a square arrow button most of a narrow width and
// cuts the value; this one draws the value itself beside a small arrow, at the body text size
// when it fits and otherwise at the largest baked size that does. Include only from drawing code.
#include <algorithm>
#include <cfloat>

#include <imgui.h>

#include "widgets/fonts.h"

namespace quivertane {

// Opens like ImGui::BeginCombo (close with ImGui::EndCombo when true). `arrow` false leaves
// the arrow out where even a small one leaves no room.
inline bool fitted_combo(const char* id, float width, const char* value, bool arrow = true) {
  constexpr float PAD = 6, ARROW_W = 7, ARROW_GAP = 4;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float h = ImGui::GetFrameHeight();
  ImGui::SetNextItemWidth(width);
  const bool open = ImGui::BeginCombo(id, "", ImGuiComboFlags_NoArrowButton);
  const float room = width - 2 * PAD - (arrow ? ARROW_W + ARROW_GAP : 0);
  const float size = fitted_text_size(value, room);
  ImFont* font = text_font(size);
  const ImVec2 e = font->CalcTextSizeA(size, FLT_MAX, 0, value);
  const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
  dl->PushClipRect(p, ImVec2(p.x + width, p.y + h), true);
  dl->AddText(font, size, ImVec2(p.x + PAD, p.y + (h - e.y) / 2), ink, value);
  if (arrow) {
    const float x1 = p.x + width - PAD, x0 = x1 - ARROW_W, cy = p.y + h / 2;
    dl->AddTriangleFilled(ImVec2(x0, cy - 2), ImVec2(x1, cy - 2), ImVec2((x0 + x1) / 2, cy + 2.5f), ink);
  }
  dl->PopClipRect();
  return open;
}

}  // namespace quivertane
