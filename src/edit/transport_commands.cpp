#include "edit/transport_commands.h"

#include <algorithm>
#include <cmath>

#include "edit/command.h"
#include "engine/transport.h"

namespace quivertane {
namespace {

// The new tempo, published, with the playhead moved to the same beat at it.
void retime(AppState& app, double bpm) {
  const Beat playhead = app.playhead;
  app.project.bpm = bpm;
  publish_project(app);
  if (app.audio_output.engine) seek_to_beats(*app.audio_output.engine, playhead, bpm, app.project.sample_rate);
}

}  // namespace

double clamp_tempo(double bpm, double current) {
  if (std::isnan(bpm)) return current;
  return std::clamp(bpm, MIN_TEMPO, MAX_TEMPO);
}

void change_tempo(AppState& app, double bpm) {
  const double fresh = clamp_tempo(bpm, app.project.bpm);
  if (fresh == app.project.bpm) return;
  retime(app, fresh);
}

double set_tempo(AppState& app, double bpm) {
  const double fresh = clamp_tempo(bpm, app.project.bpm);
  apply_edit(app, [&] { retime(app, fresh); });
  return fresh;
}

void rewind(AppState& app) {
  if (app.audio_output.engine)
    seek_to_beats(*app.audio_output.engine, 0, app.project.bpm, app.project.sample_rate);
  app.timeline_scroll = 0;
}

void run_transport(AppState& app, TransportAction action) {
  // `playing` is what this frame read from the engine: a second call sees the first one's
  // effect only from the next frame on.
  const bool toggle = action == TransportAction::Play ? !app.playing
                      : action == TransportAction::Rewind ? false
                                                          : app.playing;
  if (toggle && app.audio_output.engine) toggle_playback(*app.audio_output.engine);
  if (action == TransportAction::Stop || action == TransportAction::Rewind) rewind(app);
}

bool cancel_count_in(AppState& app) {
  if (!std::holds_alternative<RecordCountIn>(app.record)) return false;
  app.record = RecordIdle{};
  app.status = "Recording cancelled.";
  return true;
}

}  // namespace quivertane
