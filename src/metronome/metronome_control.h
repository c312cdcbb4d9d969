#pragma once
// The application's part for the metronome: its stream, the shared state the stream reads,
// and the settings of the options popup.
#include <cstdint>
#include <optional>
#include <string>

#include "metronome/metronome_shared.h"
#include "platform/audio_device.h"
#include "platform/stream_loss.h"

namespace quivertane {

struct MetronomeControl {
  MetronomeSharedPtr shared;
  AudioStreamPtr stream;
  std::optional<std::string> error;
  // Where the running stream's failure waits for the next frame (shared with its error callback).
  StreamLossPtr loss = std::make_shared<StreamLoss>();
  float volume = 0.6f;
  uint32_t beats_per_bar = 4;
  float latency_ms = 0.0f;
  uint32_t drift_frames = 0;
  bool enabled = false;
  bool accent = true;
  bool ran_last_frame = false;
  bool force_resync = false;
};

// A click on the metronome button, or its key: switches it on or off and asks for a resync at
// once; nothing while its stream is missing.
inline void click_metronome(MetronomeControl& metronome) {
  if (metronome.error) return;
  metronome.enabled = !metronome.enabled;
  metronome.force_resync = true;
}

}  // namespace quivertane
