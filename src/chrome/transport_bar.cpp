/*
 * Derives the record button's lit state, the metronome button's look and the metronome tooltip
 * from transport and metronome state, without drawing anything.
 */
#include "chrome/transport_bar.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quivertane {
namespace {

// x mod m taken into 0..m, also for negative x.
double positive_mod(double x, double m) {
  const double r = std::fmod(x, m);
  // fmod keeps the sign of x: -0.5 mod 2 gives -0.5, shifted to 1.5.
  return r < 0 ? r + m : r;
}

// floor(x) as a signed 64-bit integer, saturating; not-a-number gives 0.
int64_t floor_to_int(double x) {
  if (std::isnan(x)) return 0;
  const double f = std::floor(x);
  // Values beyond the int64 range are clamped here, before a cast that could not hold them.
  if (f <= -9223372036854775808.0) return INT64_MIN;
  if (f >= 9223372036854775807.0) return INT64_MAX;
  return static_cast<int64_t>(f);
}

}  // namespace

bool record_button_lit(const RecordState& record) { return !std::holds_alternative<RecordIdle>(record); }

MetronomeButtonLook metronome_button_look(const MetronomeControl& metronome, bool playing, Beat playhead,
                                          bool hovered) {
  const bool active = !metronome.error && metronome.enabled;
  const bool running = active && playing;
  MetronomeButtonLook look;
  look.background = active ? ACCENT : hovered ? METRONOME_HOVER : METRONOME_REST;
  look.ink = active ? WHITE : TEXT_GREY;
  if (!running) return look;
  // One swing per two beats: phase 0..2 takes sin(pi*phase) from 0 up to 1, back, down to -1,
  // scaled to 0.55 rad.
  look.pendulum_angle = static_cast<float>(0.55 * std::sin(std::numbers::pi * positive_mod(playhead, 2.0)));
  look.flash = true;
  // Fades linearly: 0.1 beat past the beat gives 0.5, and from 0.2 on it is 0.
  look.flash_opacity = static_cast<float>(std::clamp(1.0 - 5.0 * positive_mod(playhead, 1.0), 0.0, 1.0));
  const int64_t beats_per_bar = std::max<uint32_t>(metronome.beats_per_bar, 1);
  int64_t in_bar = floor_to_int(playhead) % beats_per_bar;
  // % keeps the dividend's sign: playhead -1.5 floors to -2, and -2 % 4 is -2, corrected to beat
  // 2.
  if (in_bar < 0) in_bar += beats_per_bar;
  look.flash_color = metronome.accent && in_bar == 0 ? ACCENT_YELLOW : WHITE;
  return look;
}

std::string metronome_tooltip(const MetronomeControl& metronome) {
  if (metronome.error) return "Metronome unavailable: " + *metronome.error;
  return with_keys("Metronome ({}) - right-click for options", {CommandId::Metronome});
}

}  // namespace quivertane
