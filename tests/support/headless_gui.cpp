#include "support/headless_gui.h"

#include <imgui_internal.h>

#include <cstring>

#include "widgets/fonts.h"
#include "widgets/theme.h"

namespace quivertane::test {

ImGuiWindow* window_named(const char* part) {
  for (ImGuiWindow* w : GImGui->Windows)
    if (std::strstr(w->Name, part) && w->Active) return w;
  return nullptr;
}

HeadlessGui::HeadlessGui(float width, float height) {
  imgui_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(width, height);
  io.DeltaTime = 1.0f / 60.0f;
  apply_theme(ImGui::GetStyle());
  load_fonts(io);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  repaint = std::make_shared<RepaintScheduler>();
  ctx.repaint = repaint;
  io.UserData = &ctx;  // as the runner does, for set_frame_cursor
}

HeadlessGui::~HeadlessGui() { ImGui::DestroyContext(imgui_); }

void HeadlessGui::set_display(float width, float height) {
  ImGui::GetIO().DisplaySize = ImVec2(width, height);
}

void HeadlessGui::frame(const std::function<void(GuiContext&)>& body) {
  ImGui::SetCurrentContext(imgui_);
  ImGui::NewFrame();
  ctx.cursor.reset();  // kept after the frame, for tests to read
  // As the runner does; a test may also set the flag itself before the frame.
  ctx.input.text_input_active = ctx.input.text_input_active || ImGui::GetIO().WantTextInput;
  body(ctx);
  ImGui::Render();
  ctx.input = FrameInput{};
}

void HeadlessGui::click(float x, float y, const std::function<void(GuiContext&)>& body) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(x, y);
  frame(body);  // hover
  io.MouseDown[0] = true;
  frame(body);  // press
  io.MouseDown[0] = false;
  frame(body);  // release: the click
  io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
}

}  // namespace quivertane::test
