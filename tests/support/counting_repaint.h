#pragma once
// A repaint handle that counts what was asked of it, from any thread.
#include <atomic>
#include <chrono>

#include "platform/repaint.h"

namespace quivertane::test {

struct CountingRepaint : RepaintHandle {
  std::atomic<int> now{0};    // immediate requests
  std::atomic<int> later{0};  // delayed requests
  void request_repaint() override { ++now; }
  void request_repaint_after(std::chrono::milliseconds) override { ++later; }
};

}  // namespace quivertane::test
