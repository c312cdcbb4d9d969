/*
 * Applies mixer edits to one track, with one undo snapshot per pointer gesture before the change
 * and a publish after it, so the engine hears each frame of a drag.
 */
#include "edit/mixer_edits.h"

#include "app/app_ops.h"
#include "edit/undo.h"

namespace quivertane {

void apply_strip_change(AppState& app, GuiContext& ctx, size_t index, const StripChange& change) {
  // An empty change returns before the snapshot, so idle frames add no undo step.
  if (!change.any() || index >= app.project.tracks.size()) return;
  push_undo_once_per_gesture(app, ctx);
  Track& t = app.project.tracks[index];
  // Only fields the control reported are written; the others keep the track's values.
  if (change.volume) t.volume = *change.volume;
  if (change.pan) t.pan = *change.pan;
  if (change.mute) t.mute = *change.mute;
  if (change.solo) t.solo = *change.solo;
  publish_project(app);
}

void set_track_effects(AppState& app, GuiContext& ctx, size_t index, const EffectSettings& effects) {
  if (index >= app.project.tracks.size()) return;
  push_undo_once_per_gesture(app, ctx);
  app.project.tracks[index].effect_settings = effects;
  publish_project(app);
}

// Compares with a default-constructed EffectSettings.
bool effects_at_new_track_values(const EffectSettings& effects) { return effects == EffectSettings{}; }

}  // namespace quivertane
