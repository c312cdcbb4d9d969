#include "engine/transport.h"

#include "model/numeric.h"

namespace quivertane {

void publish_project(EngineShared& engine, const Project& project) {
  std::shared_ptr<const Project> fresh = std::make_shared<const Project>(clone_project(project));
  {
    std::lock_guard lock(engine.mutex);
    engine.project.swap(fresh);
  }
  // `fresh` now holds the old snapshot; it is freed here, outside the lock.
}

void toggle_playback(EngineShared& engine) {
  std::lock_guard lock(engine.mutex);
  const bool was_playing = engine.playing;
  engine.playing = !engine.playing;
  if (was_playing) release_sequenced_voices(engine.renderer);
}

void seek_to_beats(EngineShared& engine, double beats, double bpm, float sample_rate) {
  const double b = beats > 0.0 ? beats : 0.0;
  const uint64_t frame = saturating_cast<uint64_t>(static_cast<double>(sample_rate) * (b * 60.0 / bpm));
  std::lock_guard lock(engine.mutex);
  engine.position = frame;
  release_sequenced_voices(engine.renderer);
}

void release_sequenced_voices(Renderer& renderer) {
  for (Voice& v : renderer.voices)
    if (!v.live) release_voice(v);  // keeps a release already under way
}

}  // namespace quivertane
