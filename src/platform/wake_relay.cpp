#include "platform/wake_relay.h"

namespace quivertane {

WakeRelay::WakeRelay(std::function<void()> post) : post_(std::move(post)), thread_([this] { run(); }) {}

WakeRelay::~WakeRelay() { stop(); }

void WakeRelay::signal() {
  uint32_t idle = IDLE;
  if (state_.compare_exchange_strong(idle, SIGNALLED, std::memory_order_acq_rel)) state_.notify_one();
}

void WakeRelay::stop() {
  state_.store(STOPPED, std::memory_order_release);
  state_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void WakeRelay::run() {
  for (;;) {
    state_.wait(IDLE, std::memory_order_acquire);
    // Back to idle before the call, so that a signal made during it is another wake-up.
    uint32_t signalled = SIGNALLED;
    if (!state_.compare_exchange_strong(signalled, IDLE, std::memory_order_acq_rel)) return;  // stopped
    if (post_) post_();
  }
}

}  // namespace quivertane
