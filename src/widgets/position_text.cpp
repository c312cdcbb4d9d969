#include "widgets/position_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quivertane {
namespace {

// A count for the readout: truncated, in 0..2^32 - 1 (not-a-number gives 0).
uint64_t readout_count(double v) {
  if (!(v > 0)) return 0;
  return static_cast<uint64_t>(std::min(std::trunc(v), 4294967295.0));
}

}  // namespace

std::string position_text(Beat playhead) {
  const double b = playhead > 0 ? playhead : 0.0;
  return std::to_string(readout_count(b * 0.25) + 1) + "." + std::to_string(readout_count(std::fmod(b, 4.0)) + 1) +
         "." + std::to_string(readout_count(std::fmod(b, 1.0) * 4) + 1);
}

}  // namespace quivertane
