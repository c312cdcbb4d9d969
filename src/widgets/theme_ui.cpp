/*
 * Sets the look of the interface on a toolkit style. It starts from the light preset, overwrites
 * the colours of widgets, text, borders, selection and windows with palette roles converted to
 * straight alpha, then sets rounding, border sizes, spacing and padding. Anything it does not set
 * keeps the light preset's value.
 */
#include "widgets/theme.h"

#include <imgui.h>

#include "widgets/colors.h"
#include "widgets/imgui_colors.h"

namespace quivertane {

void apply_theme(ImGuiStyle& style) {
  // Resetting every colour first gives the same style however many times this runs.
  ImGui::StyleColorsLight(&style);
  ImVec4* c = style.Colors;
  // Widgets at rest, hovered and pressed; fields and buttons share the looks.
  c[ImGuiCol_Button] = to_vec4(WHITE);
  c[ImGuiCol_ButtonHovered] = to_vec4(WIDGET_HOVERED);
  c[ImGuiCol_ButtonActive] = to_vec4(WIDGET_ACTIVE);
  c[ImGuiCol_FrameBg] = to_vec4(WHITE);
  c[ImGuiCol_FrameBgHovered] = to_vec4(WIDGET_HOVERED);
  c[ImGuiCol_FrameBgActive] = to_vec4(WIDGET_ACTIVE);
  // Menu entries, selectables and open combo boxes.
  c[ImGuiCol_Header] = to_vec4(WIDGET_OPEN);
  c[ImGuiCol_HeaderHovered] = to_vec4(WIDGET_HOVERED);
  c[ImGuiCol_HeaderActive] = to_vec4(WIDGET_ACTIVE);
  c[ImGuiCol_Text] = to_vec4(TEXT_DARK);
  c[ImGuiCol_TextDisabled] = to_vec4(TEXT_GREY);
  c[ImGuiCol_Border] = to_vec4(BORDER);
  // INVISIBLE has alpha 0, so the border shadow, child backgrounds and scrollbar track are not
  // drawn.
  c[ImGuiCol_BorderShadow] = to_vec4(INVISIBLE);
  c[ImGuiCol_Separator] = to_vec4(BORDER);
  // A separator keeps its colour when hovered or dragged.
  c[ImGuiCol_SeparatorHovered] = to_vec4(BORDER);
  c[ImGuiCol_SeparatorActive] = to_vec4(BORDER);
  // The selection fill marks selected text, ticks and slider grabs.
  c[ImGuiCol_TextSelectedBg] = to_vec4(ACCENT);
  c[ImGuiCol_CheckMark] = to_vec4(ACCENT);
  c[ImGuiCol_SliderGrab] = to_vec4(ACCENT);
  c[ImGuiCol_SliderGrabActive] = to_vec4(ACCENT);
  c[ImGuiCol_WindowBg] = to_vec4(WHITE);
  c[ImGuiCol_ChildBg] = to_vec4(INVISIBLE);
  c[ImGuiCol_PopupBg] = to_vec4(WHITE);
  c[ImGuiCol_MenuBarBg] = to_vec4(WHITE);
  c[ImGuiCol_TitleBg] = to_vec4(PANEL_GREY);
  c[ImGuiCol_TitleBgActive] = to_vec4(PANEL_GREY);
  c[ImGuiCol_TitleBgCollapsed] = to_vec4(PANEL_GREY);
  c[ImGuiCol_ScrollbarBg] = to_vec4(INVISIBLE);

  // Windows have the largest rounding, frames, grabs, scrollbars and tabs share 9, and child
  // regions stay nearly square.
  style.WindowRounding = 16;
  style.ChildRounding = 2;
  style.FrameRounding = 9;
  style.GrabRounding = 9;
  style.PopupRounding = 6;  // menus
  style.ScrollbarRounding = 9;
  style.TabRounding = 9;
  style.FrameBorderSize = 1;
  style.WindowBorderSize = 1;
  style.PopupBorderSize = 1;
  style.ItemSpacing = ImVec2(8, 8);
  // A frame is the font size plus twice the vertical padding, so body text at 14.5 gives frames
  // 26.5 tall.
  style.FramePadding = ImVec2(13, 6);
  // Window titles sit at the left, centred vertically.
  style.WindowTitleAlign = ImVec2(0.0f, 0.5f);
}

}  // namespace quivertane
