#pragma once
// The mixer settings and the effect settings of one track, as undoable commands.
#include <cstddef>
#include <optional>

#include "model/effect_settings.h"
#include "model/result.h"
#include "state/app_state.h"

namespace quivertane {

// The settings to change; an absent one stays as it is.
struct TrackMixChange {
  std::optional<double> volume;  // clamped to 0..1
  std::optional<double> pan;     // clamped to -1..1
  std::optional<bool> mute;
  std::optional<bool> solo;
};

// One snapshot (also when nothing is given), the given settings, one publish.
Status set_track_mix(AppState& app, size_t track, const TrackMixChange& change);

// The timeline header's controls: the given settings as they come (the header keeps volume
// within 0..1.25 and pan within -1..1), published at once with no undo snapshot, so that a
// slider drag publishes in every frame. Nothing for a missing track.
void set_track_mix_live(AppState& app, size_t track, const TrackMixChange& change);

// Replaces the track's effect settings (already in their ranges) under one snapshot.
Status set_track_effects(AppState& app, size_t track, const EffectSettings& settings);

}  // namespace quivertane
