#include "engine/transport.h"

#include "model/numeric.h"

namespace quivertane {

namespace {

// The engine's copies bind every field of the records by name, so that a field added to one of
// them stops this file from compiling instead of never reaching the engine. The names are left
// out: a name copied for nothing would cost a long one's copy in every publish.

Clip engine_clip(const Clip& clip) {
  const auto& [name, content, start, length] = clip;
  return Clip{{}, content, start, length};
}

Track engine_track(const Track& track) {
  const auto& [name, clips, automation_lanes, color_index, effect_settings, volume, pan, mute, solo, instrument] =
      track;
  Track c;
  c.clips.reserve(clips.size());
  for (const Clip& clip : clips) c.clips.push_back(engine_clip(clip));
  c.automation_lanes = automation_lanes;
  c.color_index = color_index;
  c.effect_settings = effect_settings;
  c.volume = volume;
  c.pan = pan;
  c.mute = mute;
  c.solo = solo;
  c.instrument = instrument;
  return c;
}

}  // namespace

Project engine_snapshot(const Project& project) {
  const auto& [tracks, loop_region, bpm, sample_rate] = project;
  Project s;
  s.loop_region = loop_region;
  s.bpm = bpm;
  s.sample_rate = sample_rate;
  s.tracks.reserve(tracks.size());
  for (const Track& t : tracks) s.tracks.push_back(engine_track(t));
  return s;
}

void publish_project(EngineShared& engine, const Project& project) {
  publish_snapshot(engine, std::make_shared<const Project>(engine_snapshot(project)));
}

void publish_snapshot(EngineShared& engine, std::shared_ptr<const Project> fresh) {
  // The renderer's per-track state for the new project is built here, so that the audio thread
  // never allocates for a track count or an effect switched on, nor frees what a removal drops.
  // The shape's lists are made before the lock, for the track count the renderer has after the
  // last publish (the song's); a renderer with more tracks than that is read again with room.
  RendererShape shape;
  NoteStarts starts;  // built in the spare index's lists (swaps move no element)
  // The song the live index was built for. Only this thread publishes, so that index and its
  // song do not change until the swap below, and the stream only reads them (and the index's
  // `order` room): they are read here without the lock, which is held no longer than before the
  // index was kept. Clips whose notes start where they did take their entries from it, and a
  // song whose notes all do keeps it whole (a fader drag, a mute or a rename builds nothing).
  const std::shared_ptr<const Project> indexed = engine.note_starts_song.lock();
  const bool keep_index = indexed && same_note_starts(*indexed, *fresh);
  for (size_t room = fresh->tracks.size();;) {
    shape.reverb_lines.reserve(room);
    shape.delay_lines.reserve(room);
    std::lock_guard lock(engine.mutex);
    if (read_renderer_shape(engine.renderer, shape)) {
      if (!keep_index) std::swap(starts, engine.spare_note_starts);
      break;
    }
    room = engine.renderer.track_effects.size();
  }
  RendererParts parts = build_renderer_parts(shape, *fresh);
  if (!keep_index) build_note_starts(*fresh, starts, indexed.get(), indexed ? &engine.note_starts : nullptr);
  std::weak_ptr<const Project> song = fresh;
  {
    std::lock_guard lock(engine.mutex);
    install_renderer_parts(engine.renderer, shape, parts);
    if (!keep_index) {
      std::swap(engine.note_starts, starts);
      std::swap(engine.spare_note_starts, starts);  // the replaced index waits for the next publish
    }
    engine.note_starts_song.swap(song);
    engine.project.swap(fresh);
  }
  // `fresh` now holds the last reference to the previous snapshot, and `parts`, `song` and
  // `indexed` what the engine gave up: all are freed here, outside the lock.
}

void toggle_playback(EngineShared& engine) {
  std::lock_guard lock(engine.mutex);
  const bool was_playing = engine.playing;
  engine.playing = !engine.playing;
  if (was_playing) release_sequenced_voices(engine.renderer);
}

void seek_to_beats(EngineShared& engine, double beats, double bpm, float sample_rate) {
  const uint64_t frame = seek_frame(beats, bpm, sample_rate);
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
