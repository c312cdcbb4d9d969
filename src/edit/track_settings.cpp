/*
 * Applies mix and effect settings to one track by three routes: apply_edit for the undoable
 * commands, control_gesture for pointer presses (one undo step per press), and a direct write that
 * only publishes. write_mix is shared by all three mix routes and clamps only for the undoable
 * command. Each route checks the track index before touching the track.
 */
#include "edit/track_settings.h"

#include <algorithm>

#include "edit/command.h"
#include "edit/gesture.h"

namespace quivertane {
namespace {

void write_mix(Track& t, const TrackMixChange& change, bool clamp) {
  // Clamped before narrowing, so that a value just below 0 stores 0 and not -0.
  if (change.volume) t.volume = static_cast<float>(clamp ? std::clamp(*change.volume, 0.0, 1.0) : *change.volume);
  if (change.pan) t.pan = static_cast<float>(clamp ? std::clamp(*change.pan, -1.0, 1.0) : *change.pan);
  if (change.mute) t.mute = *change.mute;
  if (change.solo) t.solo = *change.solo;
}

// The change and its publish as a frame of the gesture `press`.
template <class Change>
bool control_track(AppState& app, GuiContext& ctx, size_t track, const GestureDrag& press, Change&& change) {
  // The check comes before control_gesture, so a missing track opens no gesture frame.
  if (track >= app.project.tracks.size()) return false;
  return control_gesture(app, ctx, press, [&] {
    change(app.project.tracks[track]);
    publish_project(app);
  });
}

}  // namespace

bool set_track_mix(AppState& app, size_t track, const TrackMixChange& change) {
  if (track >= app.project.tracks.size()) return false;
  apply_edit(app, [&] { write_mix(app.project.tracks[track], change, true); });
  return true;
}

bool control_track_mix(AppState& app, GuiContext& ctx, size_t track, const TrackMixChange& change) {
  // An empty change only reports whether the track exists and starts no gesture.
  if (!change.any()) return track < app.project.tracks.size();
  // One gesture per control: the fader, the pan, a button click.
  const uint8_t control = change.volume ? 0 : change.pan ? 1 : 2;
  // The control id is 0 for volume, 1 for pan and 2 otherwise, so a change carrying both volume
  // and pan counts as the fader's press.
  return control_track(app, ctx, track, FaderPress{track, control},
                       [&](Track& t) { write_mix(t, change, false); });
}

bool set_track_mix_without_undo(AppState& app, size_t track, const TrackMixChange& change) {
  if (track >= app.project.tracks.size()) return false;
  // An empty change on an existing track reports success without publishing.
  if (!change.any()) return true;
  write_mix(app.project.tracks[track], change, false);
  publish_project(app);
  return true;
}

bool set_track_effects(AppState& app, size_t track, const EffectSettings& settings) {
  if (track >= app.project.tracks.size()) return false;
  apply_edit(app, [&] { app.project.tracks[track].effect_settings = settings; });
  return true;
}

bool control_track_effects(AppState& app, GuiContext& ctx, size_t track, const EffectSettings& settings) {
  return control_track(app, ctx, track, KnobPress{track},
                       [&](Track& t) { t.effect_settings = settings; });
}

bool effects_at_new_track_values(const EffectSettings& effects) { return effects == EffectSettings{}; }

}  // namespace quivertane
