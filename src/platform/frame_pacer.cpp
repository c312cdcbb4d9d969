/*
 * Computes how long the frame loop should still wait, from the refresh period and the start times
 * of the last frame begun and the last one presented.
 */
#include "platform/frame_pacer.h"

namespace quivertane {

namespace {

FramePacer::Clock::duration period_of(int refresh_hz) {
  // 144 Hz gives about 6.94 ms; 0 or a negative rate falls back to 60 Hz, about 16.67 ms.
  const double seconds = 1.0 / (refresh_hz > 0 ? refresh_hz : 60);
  return std::chrono::duration_cast<FramePacer::Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

FramePacer::FramePacer(int refresh_hz) : period_(period_of(refresh_hz)), slack_(period_ / 32) {}

void FramePacer::frame_started(Clock::time_point now) { last_start_ = now; }

void FramePacer::frame_presented(Clock::time_point started) { last_present_ = started; }

FramePacer::Clock::duration FramePacer::rest_since(Clock::time_point mark, Clock::time_point now) const {
  // min() means no frame yet, so there is nothing to wait for.
  if (mark == Clock::time_point::min() || now - mark >= period_) return Clock::duration::zero();
  const Clock::duration left = mark + period_ - now;
  return left > slack_ ? left : Clock::duration::zero();
}

FramePacer::Clock::duration FramePacer::rest(Clock::time_point now) const { return rest_since(last_start_, now); }

FramePacer::Clock::duration FramePacer::present_rest(Clock::time_point now) const {
  return rest_since(last_present_, now);
}

}  // namespace quivertane
