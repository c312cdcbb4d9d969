#include <gtest/gtest.h>

#include "platform/frame_pacer.h"

namespace quivertane {
namespace {

using Clock = FramePacer::Clock;
using namespace std::chrono_literals;

TEST(FramePacer, ThePeriodIsTheDisplaysOrASixtiethOfASecond) {
  struct Case { int hz; Clock::duration period; };
  const Case cases[] = {{60, 16666666ns}, {144, 6944444ns}, {0, 16666666ns}, {-1, 16666666ns}};
  for (const Case& c : cases) {
    const auto period = FramePacer(c.hz).period();
    EXPECT_NEAR(static_cast<double>(period.count()), static_cast<double>(c.period.count()), 1.0) << c.hz;
  }
}

TEST(FramePacer, ARequestedFrameWaitsOutTheRestOfThePeriod) {
  FramePacer pacer(60);
  const Clock::time_point t0 = Clock::now();
  EXPECT_EQ(pacer.rest(t0), Clock::duration::zero());  // before the first frame
  pacer.frame_started(t0);
  EXPECT_EQ(pacer.rest(t0 + 4ms), pacer.period() - 4ms);  // a fast frame without vertical sync
  EXPECT_EQ(pacer.rest(t0 + 16ms), pacer.period() - 16ms);
  // A swap that waited for the display ends near the period's end: nothing more to wait.
  EXPECT_EQ(pacer.rest(t0 + 16400us), Clock::duration::zero());
  EXPECT_EQ(pacer.rest(t0 + 30ms), Clock::duration::zero());  // a slow frame
  pacer.frame_started(t0 + 30ms);
  EXPECT_EQ(pacer.rest(t0 + 31ms), pacer.period() - 1ms);
}

// A picture waits for the period since the last one that reached the display, whatever frames
// were laid out since without presenting.
TEST(FramePacer, APictureWaitsOutThePeriodSinceTheLastPresentedOne) {
  FramePacer pacer(60);
  const Clock::time_point t0 = Clock::now();
  EXPECT_EQ(pacer.present_rest(t0), Clock::duration::zero());  // nothing presented yet
  pacer.frame_started(t0);
  pacer.frame_presented(t0);
  pacer.frame_started(t0 + 5ms);  // laid out, its picture kept back
  EXPECT_EQ(pacer.present_rest(t0 + 6ms), pacer.period() - 6ms);
  EXPECT_EQ(pacer.rest(t0 + 6ms), pacer.period() - 1ms);
  EXPECT_EQ(pacer.present_rest(t0 + 17ms), Clock::duration::zero());
  pacer.frame_started(t0 + 17ms);  // a frame that changed nothing on the screen
  EXPECT_EQ(pacer.present_rest(t0 + 18ms), Clock::duration::zero());
  EXPECT_EQ(pacer.rest(t0 + 18ms), pacer.period() - 1ms);
}

}  // namespace
}  // namespace quivertane
