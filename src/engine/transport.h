#pragma once
// The GUI thread's short operations on the shared engine state; each takes the mutex once.
#include <memory>

#include "engine/engine_shared.h"

namespace quivertane {

// Makes the engine play `project`: the copy is made before the lock, only the handle swap
// happens under it, and the old snapshot is freed here, on the calling thread.
void publish_project(EngineShared& engine, const Project& project);

// The locked part of a publish: puts `fresh` in place and hands back the old snapshot, which
// the caller frees outside the lock (the audio thread never holds it between callbacks).
std::shared_ptr<const Project> swap_snapshot(EngineShared& engine, std::shared_ptr<const Project> fresh);

// Play/pause; a stop releases every sounding voice not held on a keyboard.
void toggle_playback(EngineShared& engine);

// Moves the playhead to `beats` (negative and NaN give 0, saturating) and releases sequenced voices.
void seek_to_beats(EngineShared& engine, double beats, double bpm, float sample_rate);

// Releases every voice that is not live and not yet released. Call with the mutex held.
void release_sequenced_voices(Renderer& renderer);

}  // namespace quivertane
