#pragma once
// A GUI toolkit context without a window: display size set, fonts built, our theme. Frames
// are driven by hand, with the pointer placed and pressed where a test wants.
#include <functional>

#include <imgui.h>

#include "platform/gui_context.h"
#include "platform/repaint_scheduler.h"

struct ImGuiWindow;

namespace quivertane::test {

// The active window of the last frame whose name contains `part` (a child window's name holds
// its parent's), or null.
ImGuiWindow* window_named(const char* part);

class HeadlessGui {
 public:
  explicit HeadlessGui(float width = 1360, float height = 920);
  ~HeadlessGui();
  HeadlessGui(const HeadlessGui&) = delete;
  HeadlessGui& operator=(const HeadlessGui&) = delete;

  // One frame: new frame, `body`, render. The pointer stays where it was put.
  void frame(const std::function<void(GuiContext&)>& body);
  // Moves the pointer, presses and releases the primary button over a few frames.
  void click(float x, float y, const std::function<void(GuiContext&)>& body);
  void set_display(float width, float height);

  GuiContext ctx;
  std::shared_ptr<RepaintScheduler> repaint;

 private:
  ImGuiContext* imgui_ = nullptr;
};

}  // namespace quivertane::test
