#pragma once
// The interface colours, as (red, green, blue, alpha). Alphas are premultiplied, as the
// toolkit the design was drawn with stores them; `straight()` gives what ours expects.
#include <cstdint>

namespace quivertane {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

// A premultiplied colour with straight alpha, channels rounded to the nearest.
constexpr Rgba straight(Rgba p) {
  if (p.a == 0 || p.a == 255) return p;
  auto un = [&](uint8_t c) {
    const int v = (c * 255 + p.a / 2) / p.a;
    return static_cast<uint8_t>(v > 255 ? 255 : v);
  };
  return {un(p.r), un(p.g), un(p.b), p.a};
}

inline constexpr Rgba WHITE{255, 255, 255};
inline constexpr Rgba ACCENT{0, 122, 255};
inline constexpr Rgba TEXT_DARK{28, 28, 30};
inline constexpr Rgba TEXT_GREY{142, 142, 147};
inline constexpr Rgba PANEL_GREY{242, 242, 247};
inline constexpr Rgba HOVER_FILL{236, 236, 241};
inline constexpr Rgba HEADER_FILL{240, 240, 245};  // also fields and unselected chips
inline constexpr Rgba BUTTON_SHADOW{0, 0, 0, 22};
inline constexpr Rgba BORDER{229, 229, 234};
inline constexpr Rgba LABEL_FILL{248, 248, 248};
inline constexpr Rgba WIDGET_HOVERED{235, 235, 240};
inline constexpr Rgba WIDGET_ACTIVE{220, 220, 228};
inline constexpr Rgba WIDGET_OPEN{220, 220, 220};
inline constexpr Rgba WINDOW_STROKE{190, 190, 190};
inline constexpr Rgba STRONG_TEXT{28, 28, 30};  // titles and headings: the emphasised text
inline constexpr Rgba SYSTEM_RED{255, 59, 48};   // recording, the playheads, delete, clipping
inline constexpr Rgba LOOP_ORANGE{255, 159, 10}; // the loop, in the transport bar and on the loop bar

}  // namespace quivertane
