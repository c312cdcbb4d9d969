#pragma once
// The engine stream's callbacks: render the song in loop-aware chunks, limit it, write it to
// the device and feed the analyzer ring and peaks.
#include <cstddef>
#include <string>

#include "engine/engine_shared.h"

namespace quivertane {

// Fills `len` interleaved samples of `channels` per frame (one: mono; two or more: left, right,
// then silence). Holds the engine mutex throughout; renders in passes of at most
// ENGINE_BLOCK_FRAMES, which the buffers hold from the start, so it never allocates.
void engine_audio_callback(EngineShared& engine, AnalyzerBuffer& analyzer, float* output, size_t len,
                           size_t channels);

// The stream's error callback: "audio error: {}" on standard error; nothing else changes.
void audio_error_callback(const std::string& text);

}  // namespace quivertane
