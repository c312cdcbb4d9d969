#pragma once
// The mixer settings and the effect settings of one track: one command each, for the
// assistant, the mixer page and the timeline header alike, which differ only in how the edit
// enters the undo history and whether the values are clamped.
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

// How a track settings edit enters the undo history.
enum class UndoStep : uint8_t {
  One,             // one snapshot per call, also when nothing is given (the assistant)
  OncePerGesture,  // one per pointer gesture (the mixer page's fader, pan, knobs)
  None,            // none: the header's sliders publish in every frame and are not undone
};

struct TrackEdit {
  UndoStep undo = UndoStep::One;
  GuiContext* gesture = nullptr;  // OncePerGesture: the frame's context, which marks the gesture
  bool clamp = false;             // volume into 0..1 and pan into -1..1; views keep their own ranges
};

// Writes the given settings into the track and publishes; false (nothing done) for a missing
// track. A pointer edit (not UndoStep::One) with nothing given does nothing.
bool set_track_mix(AppState& app, size_t track, const TrackMixChange& change, const TrackEdit& how = {});

// Replaces the track's effect settings (already in their ranges) and publishes; false
// (nothing done) for a missing track.
bool set_track_effects(AppState& app, size_t track, const EffectSettings& settings, const TrackEdit& how = {});

// Whether all 19 values are a new track's (a NaN counts as differing).
bool effects_at_new_track_values(const EffectSettings& effects);

}  // namespace quivertane
