#pragma once
// Opening the metronome's own output stream on the default device.
#include "metronome/metronome_clock.h"
#include "metronome/metronome_shared.h"
#include "model/result.h"
#include "platform/audio_device.h"

namespace quivertane {

// Builds and starts the metronome stream in the device's default configuration (32-bit float,
// 16-bit signed or unsigned samples), its clock starting at beat 0 and silent. `on_error` hears
// the running stream's failure.
// Errors: "No audio output device", "Unsupported sample format: {}", or the device layer's text.
Result<AudioStreamPtr> open_metronome_stream(AudioHost& host, const MetronomeSharedPtr& shared,
                                             AudioErrorCallback on_error = &metronome_error_callback);

}  // namespace quivertane
