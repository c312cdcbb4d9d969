/*
 * Checks the popup's edits before they reach the metronome state: NaN is ignored and values are
 * clamped. Latency asks for a resync only when its clamped value actually changes.
 */
#include "metronome/metronome_menu.h"

#include <algorithm>
#include <cmath>

namespace quivertane {

void set_metronome_volume(MetronomeControl& metronome, float volume) {
  if (std::isnan(volume)) return;
  metronome.volume = std::clamp(volume, 0.0f, 1.0f);
}

void set_metronome_latency(MetronomeControl& metronome, float latency_ms) {
  if (std::isnan(latency_ms)) return;
  const float fresh = std::clamp(latency_ms, MIN_LATENCY_MS, MAX_LATENCY_MS);
  // Dragging past 80 keeps returning 80, so it does not trigger a resync on every frame.
  if (fresh == metronome.latency_ms) return;
  metronome.latency_ms = fresh;
  metronome.force_resync = true;
}

}  // namespace quivertane
