#pragma once
// Start-up of the engine's output: the rate of the default device and the engine stream, and
// what is left to do once that stream is lost.
#include "engine/engine_callback.h"
#include "engine/engine_shared.h"
#include "model/result.h"
#include "platform/audio_device.h"

namespace quivertane {

// The default output device's default rate, or 44100 without a device or a readable configuration.
float default_output_rate(AudioHost& host);

// Builds and starts the engine stream on the default device in its default configuration, which
// must be 32-bit float; sets the analyzer's rate to the stream's first. `on_error` hears the
// running stream's failure.
// Errors: "No audio output device found", "Unsupported audio format (f32 required)", or the
// device layer's text.
Result<AudioStreamPtr> open_engine_stream(AudioHost& host, const EngineSharedPtr& engine,
                                          const AnalyzerBufferPtr& analyzer,
                                          AudioErrorCallback on_error = &audio_error_callback);

// Once the engine stream is dropped: the transport stops as a pause does, and what the callback
// would have brought down by itself (the tracks' levels, the analyzer's ring and peaks) falls
// to silence, so that no meter or curve keeps asking for frames.
void silence_lost_engine(EngineShared& engine, AnalyzerBuffer& analyzer);

}  // namespace quivertane
