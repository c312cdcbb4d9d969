#pragma once
// The mixer settings and the effect settings of one track: the assistant's, the mixer page's
// and the timeline header's commands, which differ only in how the edit enters the undo
// history and whether the values are clamped.
#include <cstddef>
#include <optional>

#include "model/effect_settings.h"
#include "platform/gui_context.h"
#include "state/app_state.h"

namespace quivertane {

// The settings to change; an absent one stays as it is, so a volume above the fader's top
// survives a click on M.
struct TrackMixChange {
  std::optional<double> volume;
  std::optional<double> pan;
  std::optional<bool> mute;
  std::optional<bool> solo;
  bool any() const { return volume || pan || mute || solo; }
};

// The assistant's: one undo step per call (also when nothing is given), volume clamped into
// 0..1 and pan into -1..1. False (nothing done) for a missing track.
bool set_track_mix(AppState& app, size_t track, const TrackMixChange& change);

// The mixer page's fader, pan and buttons: one undo step per pointer press of one control,
// the values as the page bounds them. Nothing given does nothing. False (nothing done) for a
// missing track, or once something else changed the project during the press.
bool control_track_mix(AppState& app, GuiContext& ctx, size_t track, const TrackMixChange& change);

// The header cards' mute, solo, volume and pan: published at once and never undone, the
// values as the card bounds them. False (nothing done) for a missing track.
bool set_track_mix_without_undo(AppState& app, size_t track, const TrackMixChange& change);

// The assistant's: the track's effect settings (already in their ranges) replaced as one undo
// step. False (nothing done) for a missing track.
bool set_track_effects(AppState& app, size_t track, const EffectSettings& settings);

// The effects panel's knobs and reset: the settings replaced, one undo step per pointer press.
// False (nothing done) for a missing track, or once something else changed the project
// during the press.
bool control_track_effects(AppState& app, GuiContext& ctx, size_t track, const EffectSettings& settings);

// Whether all 19 values are a new track's (a NaN counts as differing).
bool effects_at_new_track_values(const EffectSettings& effects);

}  // namespace quivertane
