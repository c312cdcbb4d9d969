#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/wake_relay.h"

namespace quivertane {
namespace {

using namespace std::chrono_literals;

// Polls `done` until it holds or two seconds pass; true when it held.
template <class F>
bool eventually(F done) {
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(WakeRelay, SignalsDuringAPostAreOneMorePostAndNoneAfterStop) {
  std::atomic<int> posts{0};
  std::atomic<bool> in_post{false}, go_on{false};
  WakeRelay relay([&] {
    ++posts;
    in_post = true;
    while (!go_on) std::this_thread::yield();
  });
  relay.signal();
  ASSERT_TRUE(eventually([&] { return in_post.load(); }));
  relay.signal();  // while the first post runs: neither may be lost, both are one wake-up
  relay.signal();
  go_on = true;
  EXPECT_TRUE(eventually([&] { return posts.load() == 2; }));
  relay.stop();
  relay.signal();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(posts.load(), 2);
}

}  // namespace
}  // namespace quivertane
