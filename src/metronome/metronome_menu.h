#pragma once
// The metronome's options popup (volume, beats per bar, accent, latency): its values and
// clamps, and its drawing (metronome_menu_ui.cpp).
#include <array>
#include <cstdint>

#include "metronome/metronome_control.h"

namespace quivertane {

inline constexpr std::array<uint32_t, 6> BEATS_PER_BAR_CHOICES = {2, 3, 4, 5, 6, 7};
inline constexpr float MIN_LATENCY_MS = -80.0f;
inline constexpr float MAX_LATENCY_MS = 80.0f;

// The click volume, kept in 0..1; a value that is not a number changes nothing.
void set_metronome_volume(MetronomeControl& metronome, float volume);

// The latency, kept in -80..80 ms; a change asks the next frame to resync at once.
void set_metronome_latency(MetronomeControl& metronome, float latency_ms);

// The popup's contents, top to bottom: title, volume, beats per bar, accent, latency.
void metronome_menu(MetronomeControl& metronome);

// The "Beats per bar" row: one selectable entry per choice.
void beats_per_bar_selector(uint32_t& beats_per_bar);

}  // namespace quivertane
