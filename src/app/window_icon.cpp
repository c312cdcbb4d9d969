#include "app/window_icon.h"

#include <algorithm>

#include "widgets/colors.h"

namespace quivertane {
namespace {

// Whether (px, py) lies within radius r of the rectangle [x0, x1] x [y0, y1]; the test
// gives the rectangle rounded ends. All in 32-bit floats so every pixel is reproducible.
bool near_rect(float px, float py, float x0, float x1, float y0, float y1, float r2) {
  const float dx = px - std::clamp(px, x0, x1);
  const float dy = py - std::clamp(py, y0, y1);
  return dx * dx + dy * dy <= r2;
}

uint8_t channel(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

// The background at height t (0 at the image's top edge, 1 at its bottom edge), each channel
// truncated.
Rgba gradient(float t) {
  using namespace icon_colors;
  auto along = [t](int top, int bottom) { return channel(top - (top - bottom) * t); };
  return {along(GRADIENT_TOP.r, GRADIENT_BOTTOM.r), along(GRADIENT_TOP.g, GRADIENT_BOTTOM.g),
          along(GRADIENT_TOP.b, GRADIENT_BOTTOM.b)};
}

}  // namespace

std::vector<uint8_t> draw_window_icon() {
  constexpr int n = WINDOW_ICON_SIZE;
  std::vector<uint8_t> rgba(static_cast<size_t>(n) * n * 4, 0);
  constexpr float white_x[4] = {54, 97, 140, 183};
  constexpr float dark_x[3] = {79, 122, 165};
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      const float py = static_cast<float>(y) + 0.5f;
      if (!near_rect(px, py, 64, 192, 64, 192, 3136)) continue;
      bool dark = false, white = false;
      for (float x0 : dark_x) dark = dark || near_rect(px, py, x0, x0 + 16, 101, 155, 25);
      for (float x0 : white_x) white = white || near_rect(px, py, x0, x0 + 23, 104, 198, 64);
      const Rgba c = dark ? icon_colors::DARK_KEY : white ? icon_colors::WHITE_KEY : gradient(py / 256.0f);
      uint8_t* p = &rgba[(static_cast<size_t>(y) * n + x) * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
  }
  return rgba;
}

}  // namespace quivertane
