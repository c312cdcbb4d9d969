#include "edit/track_settings.h"

#include <algorithm>

#include "edit/command.h"
#include "edit/gesture.h"

namespace quivertane {
namespace {

template <class Change>
bool edit_track(AppState& app, size_t track, const TrackEdit& how, Change&& change) {
  if (track >= app.project.tracks.size()) return false;
  Track& t = app.project.tracks[track];
  if (how.undo == UndoStep::One) {
    apply_edit(app, [&] { change(t); });
    return true;
  }
  if (how.undo == UndoStep::OncePerGesture && how.gesture) push_undo_once_per_gesture(app, *how.gesture);
  change(t);
  publish_project(app);
  return true;
}

}  // namespace

bool set_track_mix(AppState& app, size_t track, const TrackMixChange& change, const TrackEdit& how) {
  if (how.undo != UndoStep::One && !change.any()) return true;
  return edit_track(app, track, how, [&](Track& t) {
    // Clamped before narrowing, so that a value just below 0 stores 0 and not -0.
    if (change.volume) t.volume = static_cast<float>(how.clamp ? std::clamp(*change.volume, 0.0, 1.0) : *change.volume);
    if (change.pan) t.pan = static_cast<float>(how.clamp ? std::clamp(*change.pan, -1.0, 1.0) : *change.pan);
    if (change.mute) t.mute = *change.mute;
    if (change.solo) t.solo = *change.solo;
  });
}

bool set_track_effects(AppState& app, size_t track, const EffectSettings& settings, const TrackEdit& how) {
  return edit_track(app, track, how, [&](Track& t) { t.effect_settings = settings; });
}

bool effects_at_new_track_values(const EffectSettings& effects) { return effects == EffectSettings{}; }

}  // namespace quivertane
