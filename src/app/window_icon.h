#pragma once
// The window icon, drawn in code: a rounded blue square with a small piano keyboard.
#include <cstdint>
#include <vector>

namespace quivertane {

inline constexpr int WINDOW_ICON_SIZE = 256;

// 256 x 256 RGBA pixels, rows from top to bottom, 4 bytes per pixel.
std::vector<uint8_t> draw_window_icon();

}  // namespace quivertane
