#pragma once
// Start-up of the engine's output: the rate of the default device and the engine stream.
#include "engine/engine_shared.h"
#include "model/result.h"
#include "platform/audio_device.h"

namespace quivertane {

// The default output device's default rate, or 44100 without a device or a readable configuration.
float default_output_rate(AudioHost& host);

// Builds and starts the engine stream on the default device in its default configuration, which
// must be 32-bit float; sets the analyzer's rate to the stream's first.
// Errors: "No audio output device found", "Unsupported audio format (f32 required)", or the
// device layer's text.
Result<AudioStreamPtr> open_engine_stream(AudioHost& host, const EngineSharedPtr& engine,
                                          const AnalyzerBufferPtr& analyzer);

}  // namespace quivertane
