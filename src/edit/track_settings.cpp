#include "edit/track_settings.h"

#include <algorithm>

#include "edit/clip_ops.h"
#include "edit/command.h"

namespace quivertane {
namespace {

Status check_track(const AppState& app, size_t track) {
  return track < app.project.tracks.size() ? ok_status() : Status(Error{NO_SUCH_TRACK});
}

}  // namespace

Status set_track_mix(AppState& app, size_t track, const TrackMixChange& change) {
  return run_edit(app, check_track(app, track), [&] {
    Track& t = app.project.tracks[track];
    // Clamped before narrowing, so that a value just below 0 stores 0 and not -0.
    if (change.volume) t.volume = static_cast<float>(std::clamp(*change.volume, 0.0, 1.0));
    if (change.pan) t.pan = static_cast<float>(std::clamp(*change.pan, -1.0, 1.0));
    if (change.mute) t.mute = *change.mute;
    if (change.solo) t.solo = *change.solo;
  });
}

void set_track_mix_live(AppState& app, size_t track, const TrackMixChange& change) {
  if (track >= app.project.tracks.size()) return;
  Track& t = app.project.tracks[track];
  if (change.volume) t.volume = static_cast<float>(*change.volume);
  if (change.pan) t.pan = static_cast<float>(*change.pan);
  if (change.mute) t.mute = *change.mute;
  if (change.solo) t.solo = *change.solo;
  publish_project(app);
}

Status set_track_effects(AppState& app, size_t track, const EffectSettings& settings) {
  return run_edit(app, check_track(app, track), [&] { app.project.tracks[track].effect_settings = settings; });
}

}  // namespace quivertane
