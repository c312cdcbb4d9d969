/*
 * Builds the JSON the assistant reads. project_json walks every track, and each track walks its
 * clips, passing the project down so that audio clip lengths can be turned from sample frames into
 * beats. Indices are positions in the stored vectors. Mixer values and velocities are widened to
 * double before storing.
 */
#include "mcp/project_view.h"

#include <string>

namespace quivertane {

namespace {

Json clip_json(const Clip& clip, size_t index, const Project& project) {
  Json c = {{"index", index}, {"name", clip.name}, {"start", clip.start}};
  if (const auto* notes = clip.notes()) {
    c["length"] = clip.length;
    c["type"] = "midi (" + std::to_string(notes->size()) + " notes)";
  } else {
    const AudioBuffer& buffer = *clip.audio();
    const double frames = buffer ? static_cast<double>(buffer->size()) : 0.0;
    // A null buffer counts as zero frames. For example, 88200 frames at 44100 Hz is 2 seconds, and
    // at 120 bpm that is 2 × 120 / 60 = 4 beats.
    c["length"] = frames / static_cast<double>(project.sample_rate) * project.bpm / 60.0;
    c["type"] = "audio";
  }
  return c;
}

Json track_json(const Track& track, size_t index, const Project& project) {
  Json effects = Json::object();
  for (const auto& [key, value] : effect_param_pairs(track.effect_settings)) effects[std::string(key)] = value;
  Json clips = Json::array();
  for (size_t i = 0; i < track.clips.size(); ++i) clips.push_back(clip_json(track.clips[i], i, project));
  std::string type = "audio";
  if (!track.is_audio())
    type = "instrument: " + std::string(track.instrument < INSTRUMENT_COUNT ? instrument_name(track.instrument) : "?");
  return Json{{"index", index},
              {"name", track.name},
              {"type", type},
              {"volume", static_cast<double>(track.volume)},
              {"pan", static_cast<double>(track.pan)},
              {"mute", track.mute},
              {"solo", track.solo},
              {"effects", std::move(effects)},
              {"clips", std::move(clips)}};
}

}  // namespace

Json project_json(const AppState& app) {
  Json tracks = Json::array();
  for (size_t i = 0; i < app.project.tracks.size(); ++i)
    tracks.push_back(track_json(app.project.tracks[i], i, app.project));
  return Json{{"bpm", app.project.bpm},
              {"playing", app.playing},
              {"position_beats", app.playhead},
              {"tracks", std::move(tracks)}};
}

Json notes_to_json(const std::vector<Note>& notes) {
  Json out = Json::array();
  for (const Note& n : notes)
    out.push_back(Json{{"start", n.start},
                       {"length", n.length},
                       {"key", static_cast<unsigned>(n.key)},
                       {"velocity", static_cast<double>(n.velocity)}});
  return out;
}

}  // namespace quivertane
