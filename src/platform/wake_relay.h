#pragma once
// Wakes the GUI loop for threads that must not call the window library: a real-time thread
// signals with atomic operations only, and a thread of the relay's own makes the call.
// Signals that arrive before the relay has made its call are one wake-up.
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace quivertane {

class WakeRelay {
 public:
  // `post` runs on the relay's thread once per run of signals (the window library's empty event).
  explicit WakeRelay(std::function<void()> post);
  ~WakeRelay();
  WakeRelay(const WakeRelay&) = delete;
  WakeRelay& operator=(const WakeRelay&) = delete;

  // Any thread: an atomic exchange and, when the relay was idle, a futex wake. Never blocks.
  void signal();
  // Ends the relay's thread and waits for it; later signals do nothing.
  void stop();

 private:
  static constexpr uint32_t IDLE = 0, SIGNALLED = 1, STOPPED = 2;
  void run();

  std::function<void()> post_;
  std::atomic<uint32_t> state_{IDLE};
  std::thread thread_;
};

}  // namespace quivertane
