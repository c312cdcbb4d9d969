#pragma once
// The GUI thread's short operations on the shared engine state; each takes the mutex once.
#include <memory>

#include "engine/engine_shared.h"

namespace quivertane {

// What the engine plays of `project`: all of it but the track and clip names, which the sound
// never reads and which a file may make megabytes long (a fader drag publishes every frame).
// Audio buffers are shared, as in every copy.
Project engine_snapshot(const Project& project);

// Makes the engine play engine_snapshot(project), made before any lock (publish_snapshot).
void publish_project(EngineShared& engine, const Project& project);

// Makes the engine play `fresh`. The renderer's state for it is built outside the lock, which
// is taken twice, briefly: to read the renderer's shape, then to put the new state and the
// snapshot in place without allocating or freeing. The old snapshot (the audio thread never
// holds it between callbacks) and what the renderer gave up are freed here, after the unlock.
void publish_snapshot(EngineShared& engine, std::shared_ptr<const Project> fresh);

// Play/pause; a stop releases every sounding voice not held on a keyboard.
void toggle_playback(EngineShared& engine);

// Moves the playhead to `beats` (negative and NaN give 0, saturating) and releases sequenced voices.
void seek_to_beats(EngineShared& engine, double beats, double bpm, float sample_rate);

// Releases every voice that is not live and not yet released. Call with the mutex held.
void release_sequenced_voices(Renderer& renderer);

}  // namespace quivertane
