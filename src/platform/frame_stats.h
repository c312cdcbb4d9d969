#pragma once
// A measuring switch for the window's cost, off unless QUIVERTANE_FRAME_STATS names a file
// (read once, when the window opens): each presented frame appends one line to it,
//   frame SECONDS SAMPLES PIXELS FAULTS
// SECONDS on the monotonic clock at the swap, SAMPLES the fragments the frame's draws wrote
// (an occlusion query around them), PIXELS the window's framebuffer, FAULTS the GUI thread's
// minor page faults since the previous presented frame (its layout, drawing and swap).
#include <memory>

namespace quivertane {

class FrameStats {
 public:
  // Null unless the switch is set and its file opens; needs the window's OpenGL context current.
  static std::unique_ptr<FrameStats> from_environment();
  ~FrameStats();
  FrameStats(const FrameStats&) = delete;
  FrameStats& operator=(const FrameStats&) = delete;

  void draws_begin();
  void draws_end();
  void presented(int framebuffer_width, int framebuffer_height);

  struct Impl;

 private:
  explicit FrameStats(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quivertane
