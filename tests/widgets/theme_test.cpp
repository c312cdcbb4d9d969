/*
 * Checks that apply_theme sets the listed colours, roundings, border size, spacing and padding on
 * a toolkit style.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include "widgets/colors.h"
#include "widgets/theme.h"

namespace quivertane {
namespace {

// Each channel is rounded to the nearest byte, so 0.5 gives 128 rather than 127.
Rgba rgba_of(const ImVec4& v) {
  auto c = [](float f) { return static_cast<uint8_t>(f * 255.0f + 0.5f); };
  return {c(v.x), c(v.y), c(v.z), c(v.w)};
}

TEST(Theme, EveryChangedColourOnTheToolkitStyle) {
  ImGuiStyle style;
  // Starting from the dark colours means a slot apply_theme left alone would fail against the
  // light values expected.
  ImGui::StyleColorsDark(&style);  // whatever was in force before
  apply_theme(style);
  struct Case { ImGuiCol slot; Rgba want; const char* what; };
  const Case cases[] = {
      {ImGuiCol_Button, {255, 255, 255}, "widget at rest"},
      {ImGuiCol_FrameBg, {255, 255, 255}, "field at rest"},
      {ImGuiCol_ButtonHovered, {235, 235, 240}, "hovered"},
      {ImGuiCol_FrameBgHovered, {235, 235, 240}, "hovered field"},
      {ImGuiCol_ButtonActive, {220, 220, 228}, "pressed"},
      {ImGuiCol_FrameBgActive, {220, 220, 228}, "pressed field"},
      {ImGuiCol_Header, {220, 220, 220}, "open menu"},
      {ImGuiCol_Text, {28, 28, 30}, "text"},
      {ImGuiCol_Border, {229, 229, 234}, "widget border"},
      {ImGuiCol_Separator, {229, 229, 234}, "separator"},
      {ImGuiCol_TextSelectedBg, {0, 122, 255}, "selection fill"},
      {ImGuiCol_WindowBg, {255, 255, 255}, "window fill"},
  };
  for (const Case& c : cases) EXPECT_EQ(rgba_of(style.Colors[c.slot]), c.want) << c.what;

  // Roundings, border and spacing are in pixels.
  EXPECT_EQ(style.FrameRounding, 9);
  EXPECT_EQ(style.WindowRounding, 16);
  EXPECT_EQ(style.PopupRounding, 6);
  EXPECT_EQ(style.FrameBorderSize, 1);
  EXPECT_EQ(style.ItemSpacing.x, 8);
  EXPECT_EQ(style.ItemSpacing.y, 8);
  EXPECT_EQ(style.FramePadding.x, 13);
  EXPECT_EQ(style.FramePadding.y, 6);
}

}  // namespace
}  // namespace quivertane
