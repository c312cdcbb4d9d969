#pragma once
// The thread-safe repaint request: the one thing other threads may ask of the GUI.
#include <chrono>
#include <memory>

namespace quivertane {

class RepaintHandle {
 public:
  virtual ~RepaintHandle() = default;
  // Ask for a new frame as soon as possible; safe from any thread.
  virtual void request_repaint() = 0;
  // Ask for a new frame no later than `delay` from now; safe from any thread.
  virtual void request_repaint_after(std::chrono::milliseconds delay) = 0;
};

using RepaintHandlePtr = std::shared_ptr<RepaintHandle>;

}  // namespace quivertane
