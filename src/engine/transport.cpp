#include "engine/transport.h"

#include "model/numeric.h"

namespace quivertane {

void publish_project(EngineShared& engine, const Project& project) {
  std::shared_ptr<const Project> old = swap_snapshot(engine, std::make_shared<const Project>(clone_project(project)));
  // `old` is the last reference to the previous snapshot; it is freed here, outside the lock.
}

std::shared_ptr<const Project> swap_snapshot(EngineShared& engine, std::shared_ptr<const Project> fresh) {
  std::lock_guard lock(engine.mutex);
  engine.project.swap(fresh);
  return fresh;
}

void toggle_playback(EngineShared& engine) {
  std::lock_guard lock(engine.mutex);
  const bool was_playing = engine.playing;
  engine.playing = !engine.playing;
  if (was_playing) release_sequenced_voices(engine.renderer);
}

void seek_to_beats(EngineShared& engine, double beats, double bpm, float sample_rate) {
  const double b = beats > 0.0 ? beats : 0.0;  // NaN fails the test and becomes 0
  const uint64_t frame = saturating_cast<uint64_t>(static_cast<double>(sample_rate) * (b * 60.0 / bpm));
  std::lock_guard lock(engine.mutex);
  engine.position = frame;
  release_sequenced_voices(engine.renderer);
}

void release_sequenced_voices(Renderer& renderer) {
  // Previews are not live, so they end here too; only keys still held keep sounding.
  for (Voice& voice : renderer.voices)
    if (!voice.live) release_voice(voice);
}

}  // namespace quivertane
