#pragma once
// The palette: every colour of the interface by its role, as (red, green, blue, alpha). Alphas
// are premultiplied, as the toolkit the design was drawn with stores them; `straight()` gives
// what ours expects. Colours with straight alpha, in the toolkit's own form, are in
// imgui_colors.h.
#include <array>
#include <cmath>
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

// An opaque colour at straight alpha `alpha`, in our premultiplied form: each channel times
// alpha / 255, rounded to the nearest.
inline Rgba with_alpha(Rgba c, uint8_t alpha) {
  const float f = static_cast<float>(alpha) / 255.0f;
  auto scaled = [f](uint8_t channel) {
    return static_cast<uint8_t>(std::trunc(static_cast<float>(channel) * f + 0.5f));
  };
  return {scaled(c.r), scaled(c.g), scaled(c.b), alpha};
}

inline constexpr Rgba WHITE{255, 255, 255};
inline constexpr Rgba ACCENT{0, 122, 255};
inline constexpr Rgba TEXT_DARK{28, 28, 30};
inline constexpr Rgba TEXT_GREY{142, 142, 147};
inline constexpr Rgba PANEL_GREY{242, 242, 247};
inline constexpr Rgba WINDOW_FILL = PANEL_GREY;  // the window's own, under every panel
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
inline constexpr Rgba INVISIBLE{0, 0, 0, 0};    // what the toolkit would draw and we leave out

// The eight interface colours; a track uses entry `color_index` mod 8, a category entry category mod 8.
inline constexpr std::array<Rgba, 8> TRACK_COLORS{{{0, 122, 255},
                                                    {52, 199, 89},
                                                    {255, 149, 0},
                                                    {255, 45, 85},
                                                    {175, 82, 222},
                                                    {90, 200, 250},
                                                    {255, 204, 0},
                                                    {88, 86, 214}}};
// A track's colour: the entry of its `color_index`, mod 8.
constexpr Rgba track_colour(uint64_t color_index) { return TRACK_COLORS[color_index & 7]; }

// The transport bar.
inline constexpr Rgba RECORD_RED = SYSTEM_RED;
inline constexpr Rgba BUTTON_GREY{243, 243, 247};  // the record button and the loop chip at rest
inline constexpr Rgba ACCENT_YELLOW{255, 214, 10};
inline constexpr Rgba METRONOME_HOVER{228, 228, 234};
inline constexpr Rgba METRONOME_REST{238, 238, 243};

// Each view's own colours, by role within the view. A view's drawing code takes its set with
// `using namespace`, so that the same role (a bar line, a muted track) may differ between views.
namespace browser_colors {
inline constexpr Rgba ROW_HOVER{243, 243, 247};
}  // namespace browser_colors

namespace drop_colors {  // the card of a dragged instrument
inline constexpr Rgba CARD_SHADOW{0, 0, 0, 30};
}  // namespace drop_colors

namespace timeline_colors {
inline constexpr Rgba ROW_ODD{250, 250, 252};
inline constexpr Rgba BAR_LINE{214, 214, 220};
inline constexpr Rgba BEAT_LINE{238, 238, 242};
inline constexpr Rgba BAR_NUMBER{110, 110, 120};
inline constexpr Rgba PLAYHEAD_RED = SYSTEM_RED;
}  // namespace timeline_colors

namespace loop_bar_colors {
inline constexpr Rgba LOOP_OFF{178, 178, 188};
inline constexpr Rgba STRIP_FILL{248, 248, 251};
inline constexpr Rgba LABEL_ON{150, 92, 0};
}  // namespace loop_bar_colors

namespace header_colors {  // the timeline's track header cards
inline constexpr Rgba CARD_FILL{250, 250, 252};
inline constexpr Rgba MUTE_ON{255, 149, 0};
inline constexpr Rgba SOLO_ON{255, 204, 0};
inline constexpr Rgba TOGGLE_HOVERED{224, 224, 231};
inline constexpr Rgba TOGGLE_IDLE{235, 235, 240};
inline constexpr Rgba DELETE_RED = SYSTEM_RED;
inline constexpr Rgba LEVEL_GREEN{52, 199, 89};
inline constexpr Rgba KNOB_RING{200, 200, 206};
inline constexpr Rgba BLACK{0, 0, 0};
}  // namespace header_colors

namespace automation_colors {
inline constexpr Rgba CURVE{240, 70, 130};
}  // namespace automation_colors

namespace roll_colors {  // the piano roll's grid; the veil is drawn at low alpha
inline constexpr Rgba VEIL{28, 28, 30};
// Row fills by key colour: without a scale, in the chosen scale, outside it.
inline constexpr Rgba ROW_WHITE = WHITE;
inline constexpr Rgba ROW_BLACK{246, 246, 249};
inline constexpr Rgba ROW_IN_SCALE_WHITE{240, 250, 242};
inline constexpr Rgba ROW_IN_SCALE_BLACK{230, 245, 235};
inline constexpr Rgba ROW_OUT_OF_SCALE_WHITE{245, 245, 248};
inline constexpr Rgba ROW_OUT_OF_SCALE_BLACK{235, 235, 238};
// The key column's keys and their labels.
inline constexpr Rgba KEY_HELD = ACCENT;
inline constexpr Rgba KEY_IN_SCALE{215, 240, 224};
inline constexpr Rgba KEY_BLACK{45, 45, 50};
inline constexpr Rgba KEY_WHITE = WHITE;
inline constexpr Rgba LABEL_HELD_KEY = WHITE;
inline constexpr Rgba LABEL_BLACK_KEY{180, 180, 185};
inline constexpr Rgba LABEL_WHITE_KEY{90, 90, 95};
inline constexpr Rgba C_ROW_LINE{214, 214, 220};
inline constexpr Rgba ROW_LINE{240, 240, 244};
inline constexpr Rgba BEAT_LINE{232, 232, 237};
inline constexpr Rgba BAR_LINE{205, 205, 212};
inline constexpr Rgba SUB_LINE{243, 243, 246};
inline constexpr Rgba PLAYHEAD = SYSTEM_RED;
}  // namespace roll_colors

namespace mixer_colors {  // the channel strips and the effect knobs
inline constexpr Rgba MUTE_ON = SYSTEM_RED;
inline constexpr Rgba KNOB_TRACK{230, 230, 236};
}  // namespace mixer_colors

namespace bottom_panel_colors {  // the header row above the piano roll and the mixer
inline constexpr Rgba PEN_HOVERED{228, 228, 234};
}  // namespace bottom_panel_colors

namespace meter_colors {
inline constexpr Rgba RED = SYSTEM_RED;  // the clip lamp and a held peak at 0 dB
// The bar's zones, bottom up: to -12 dB, to -3 dB, to 0 dB.
inline constexpr Rgba ZONE_GREEN{52, 199, 89};
inline constexpr Rgba ZONE_YELLOW{255, 204, 0};
inline constexpr Rgba ZONE_RED = SYSTEM_RED;
inline constexpr Rgba CHIP_OFF_HOVERED{228, 228, 235};
}  // namespace meter_colors

namespace spectrum_colors {
inline constexpr Rgba PLOT_FILL{248, 248, 251};
inline constexpr Rgba GRID{238, 238, 243};
}  // namespace spectrum_colors

namespace keyboard_colors {  // the on-screen keyboard
inline constexpr Rgba BLACK_LETTER{200, 200, 206};
}  // namespace keyboard_colors

namespace count_in_colors {  // the overlay; the digit fades within each beat
inline constexpr Rgba DIGIT = ACCENT;
inline constexpr Rgba DOT_LIT = ACCENT;
inline constexpr Rgba DOT_OFF{0, 37, 77, 77};
}  // namespace count_in_colors

namespace icon_colors {  // the window icon: a blue gradient square with piano keys
inline constexpr Rgba GRADIENT_TOP{10, 132, 255};  // at the image's top edge
inline constexpr Rgba GRADIENT_BOTTOM{0, 90, 230}; // at its bottom edge
inline constexpr Rgba DARK_KEY = TEXT_DARK;
inline constexpr Rgba WHITE_KEY = WHITE;
}  // namespace icon_colors

}  // namespace quivertane
