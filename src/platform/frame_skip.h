#pragma once
// Whether a laid-out frame needs to reach the screen: a frame whose draw lists equal, byte for
// byte, those of the frame last presented would show the same picture, so its rendering and
// buffer swap are skipped.
// Implements: an exact comparison of every draw list (vertices, indices, commands with their
// clip rectangles and textures), the display rectangle and the framebuffer size.
// Does not: look at pixels, or know when the window system lost the picture (the caller says).
#include <cstdint>
#include <vector>

struct ImDrawData;

namespace quivertane {

class PresentedFrame {
 public:
  // True when `draw_data` must be rendered and swapped: the first frame, a frame that differs
  // from the last presented one, or `exposed` (the window's picture was damaged or resized).
  // A frame that is to be presented becomes the one later frames are compared with.
  bool needs_present(const ImDrawData& draw_data, int framebuffer_width, int framebuffer_height, bool exposed);

 private:
  std::vector<uint8_t> last_, next_;  // the serialised draw data of the presented and new frame
  bool have_last_ = false;
};

}  // namespace quivertane
