#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/repaint_scheduler.h"

namespace quivertane {
namespace {

using Clock = RepaintScheduler::Clock;
using namespace std::chrono_literals;

TEST(RepaintScheduler, NothingPendingMeansWaitForInputAndNoFrame) {
  RepaintScheduler s;
  EXPECT_FALSE(s.wait_time(Clock::now()).has_value());
  EXPECT_FALSE(s.take_due(Clock::now()));
}

// Requests from a thread of their own, as the assistant's and the MIDI callback's come.
void on_another_thread(const std::function<void()>& f) { std::thread(f).join(); }

TEST(RepaintScheduler, ImmediateRequestIsDueOnceAndWakes) {
  std::atomic<int> wakes = 0;
  RepaintScheduler s([&] { ++wakes; });
  on_another_thread([&] { s.request_repaint(); });
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(s.outside_count(), 1u);
  EXPECT_EQ(s.wait_time(Clock::now()), Clock::duration::zero());
  EXPECT_TRUE(s.take_due(Clock::now()));
  EXPECT_FALSE(s.take_due(Clock::now()));  // consumed by the frame
}

TEST(RepaintScheduler, DelayedRequestKeepsTheEarliestDeadline) {
  std::atomic<int> wakes = 0;
  RepaintScheduler s([&] { ++wakes; });
  const auto t0 = Clock::now();
  Clock::time_point t1;
  on_another_thread([&] {
    s.request_repaint_after(60ms);
    t1 = Clock::now();  // a busy machine may pause this thread between the two
    s.request_repaint_after(500ms);  // later: changes nothing, needs no wake
  });
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(s.outside_count(), 0u);  // a delayed request is no arrival
  const auto wait = s.wait_time(t0);
  ASSERT_TRUE(wait.has_value());
  EXPECT_GE(*wait, 60ms);
  EXPECT_LE(*wait, 60ms + (t1 - t0));
  EXPECT_FALSE(s.take_due(t0 + 30ms));
  EXPECT_TRUE(s.take_due(t1 + 60ms));
  EXPECT_FALSE(s.wait_time(t1 + 60ms).has_value());
}

TEST(RepaintScheduler, RequestsFromOtherThreadsAndNoWakeAfterShutDown) {
  std::atomic<int> wakes{0};
  RepaintScheduler s([&] { ++wakes; });
  std::thread a([&] { for (int i = 0; i < 1000; ++i) s.request_repaint(); });
  std::thread b([&] { for (int i = 0; i < 1000; ++i) s.request_repaint_after(1ms); });
  a.join();
  b.join();
  EXPECT_EQ(s.request_count(), 2000u);
  EXPECT_TRUE(s.take_due(Clock::now()));
  s.shut_down();
  const int before = wakes.load();
  s.request_repaint();
  EXPECT_EQ(wakes.load(), before);
}

// The loop's own thread asks while it runs a frame, never while it waits: its requests wake
// nothing, so the wake-up stays free for the next request from another thread.
TEST(RepaintScheduler, TheLoopsOwnRequestsWakeNothingAndLeaveTheWakeForOthers) {
  std::atomic<int> wakes = 0;
  RepaintScheduler s([&] { ++wakes; });
  s.request_repaint();
  s.request_repaint_after(10ms);
  EXPECT_EQ(wakes, 0);
  EXPECT_EQ(s.outside_count(), 0u);
  EXPECT_EQ(s.wait_time(Clock::now()), Clock::duration::zero());
  on_another_thread([&] { s.request_repaint(); });
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(s.outside_count(), 1u);
}

}  // namespace
}  // namespace quivertane
