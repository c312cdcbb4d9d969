/*
 * Checks the pixels that draw_window_icon produces, an RGBA byte buffer that the pixel helper
 * reads by position. The first test compares single pixels at the corners, at the shape's edges
 * and on the keys. The second sorts all 65536 pixels into transparent, white, dark or other, and
 * requires each "other" pixel to equal its row's gradient color.
 */
#include <gtest/gtest.h>

#include <array>

#include "app/window_icon.h"

namespace quivertane {
namespace {

using Px = std::array<int, 4>;

Px pixel(const std::vector<uint8_t>& icon, int x, int y) {
  // The buffer is row-major RGBA, so pixel (x, y) starts at byte (y * WINDOW_ICON_SIZE + x) * 4;
  // for example, pixel (1, 0) starts at byte 4.
  const uint8_t* p = &icon[(static_cast<size_t>(y) * WINDOW_ICON_SIZE + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(WindowIcon, PixelsAtTheEdgesAndOnTheKeys) {
  const auto icon = draw_window_icon();
  // 262144 bytes are 256 x 256 pixels of 4 bytes each.
  ASSERT_EQ(icon.size(), 262144u);
  const Px clear{0, 0, 0, 0};
  struct Case { int x, y; Px want; };
  const Case cases[] = {
      {0, 0, clear}, {255, 0, clear}, {0, 255, clear}, {255, 255, clear},
      {128, 7, clear}, {128, 248, clear},
      {128, 8, {9, 130, 254, 255}},
      {8, 128, {4, 110, 242, 255}}, {247, 128, {4, 110, 242, 255}},
      {7, 128, clear}, {248, 128, clear},
      {128, 128, {28, 28, 30, 255}},   // the middle dark key
      {66, 150, {255, 255, 255, 255}}, // a white key
      {60, 95, {6, 116, 245, 255}},    // just above the white keys
      {60, 96, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) EXPECT_EQ(pixel(icon, c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(WindowIcon, CountsOfTransparentWhiteAndDarkPixels) {
  const auto icon = draw_window_icon();
  int transparent = 0, white = 0, dark = 0, other = 0;
  for (int y = 0; y < WINDOW_ICON_SIZE; ++y) {
    for (int x = 0; x < WINDOW_ICON_SIZE; ++x) {
      const Px p = pixel(icon, x, y);
      if (p == Px{0, 0, 0, 0}) {
        ++transparent;
      } else if (p == Px{255, 255, 255, 255}) {
        ++white;
      } else if (p == Px{28, 28, 30, 255}) {
        ++dark;
      } else {
        ++other;
        // Every other pixel is the gradient of its row.
        const float t = (static_cast<float>(y) + 0.5f) / 256.0f;
        // A worked case for row 8: t = 8.5 / 256 ≈ 0.033, which gives 9.67, 130.6 and 254.2; int()
        // truncates these to {9, 130, 254}, the color the first test expects at (128, 8).
        ASSERT_EQ(p, (Px{int(10 - 10 * t), int(132 - 42 * t), int(255 - 25 * t), 255})) << x << "," << y;
      }
    }
  }
  // The flat colors add up to 10624 + 12876 + 4932 = 28432 pixels, so the other 37104 pixels are
  // gradient.
  EXPECT_EQ(transparent, 10624);
  EXPECT_EQ(white, 12876);
  EXPECT_EQ(dark, 4932);
  EXPECT_EQ(transparent + white + dark + other, 65536);
}

}  // namespace
}  // namespace quivertane
