#include "mixer/strip.h"

#include <algorithm>
#include <cmath>

namespace quivertane {

std::string strip_short_name(std::string_view name) {
  size_t scalars = 0, end = 0;
  for (; end < name.size(); ++end) {
    // A byte that does not continue a sequence starts the next scalar.
    if ((static_cast<unsigned char>(name[end]) & 0xC0) != 0x80 && scalars++ == SHORT_NAME_LENGTH) break;
  }
  return std::string(name.substr(0, end));
}

float strips_column_width(size_t tracks, float width) {
  const float content = 70.0f * static_cast<float>(tracks) + 8.0f;
  const float cap = 0.3f * width;
  return std::isnan(cap) ? content : std::min(content, cap);
}

float master_column_width(float width) { return std::min(0.34f * width, 340.0f); }

}  // namespace quivertane
