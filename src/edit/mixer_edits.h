#pragma once
// The mixer page's edits: a strip's volume, pan, mute and solo, and a track's effects. Both
// take one undo snapshot per pointer gesture and publish in the frame of the change.
#include <cstddef>
#include <optional>

#include "app/app_state.h"
#include "model/effect_settings.h"
#include "platform/gui_context.h"

namespace quivertane {

// The controls of one strip that changed this frame; the others stay as the track has them,
// so a volume above the fader's top survives a click on M.
struct StripChange {
  std::optional<float> volume, pan;
  std::optional<bool> mute, solo;
  bool any() const { return volume || pan || mute || solo; }
};

// Writes the changed controls into track `index`. Nothing for no change or a missing track.
void apply_strip_change(AppState& app, GuiContext& ctx, size_t index, const StripChange& change);

// Replaces track `index`'s effect settings. Nothing for a missing track.
void set_track_effects(AppState& app, GuiContext& ctx, size_t index, const EffectSettings& effects);

// Whether all 19 values are a new track's (a NaN counts as differing).
bool effects_at_new_track_values(const EffectSettings& effects);

}  // namespace quivertane
