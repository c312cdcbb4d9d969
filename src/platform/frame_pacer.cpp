#include "platform/frame_pacer.h"

namespace quivertane {

namespace {

FramePacer::Clock::duration period_of(int refresh_hz) {
  const double seconds = 1.0 / (refresh_hz > 0 ? refresh_hz : 60);
  return std::chrono::duration_cast<FramePacer::Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

FramePacer::FramePacer(int refresh_hz) : period_(period_of(refresh_hz)), slack_(period_ / 32) {}

void FramePacer::frame_started(Clock::time_point now) {
  last_start_ = now;
  started_ = true;
}

FramePacer::Clock::duration FramePacer::rest(Clock::time_point now) const {
  if (!started_) return Clock::duration::zero();
  const Clock::duration left = last_start_ + period_ - now;
  return left > slack_ ? left : Clock::duration::zero();
}

}  // namespace quivertane
