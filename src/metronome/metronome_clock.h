#pragma once
// The metronome stream's own state and its callbacks: it counts beats from the tempo and the
// rate, clicks on every whole beat (accented downbeat) and reports its beat for the drift check.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "metronome/metronome_shared.h"

namespace quivertane {

// Pitches of the accented downbeat and of every other click, in Hz.
inline constexpr float CLICK_FREQUENCIES[2] = {1700.0f, 1150.0f};
// click_frame value meaning no click is sounding.
inline constexpr uint32_t CLICK_SILENT = std::numeric_limits<uint32_t>::max();

// The callback's private state; lives inside the stream's data callback.
struct MetronomeClock {
  MetronomeSharedPtr shared;
  double beat = 0.0;           // beat position of the next frame
  int64_t last_beat = -1;      // index of the last beat that clicked
  uint32_t channels = 1;       // samples per frame, at least 1
  uint32_t generation_seen = 0;
  float sample_rate = 44100.0f;
  float click_frequency = 1000.0f;
  float click_gain = 0.0f;
  uint32_t click_frame = CLICK_SILENT;  // frames since the click began
};

// A clock at beat 0, silent, with the device's channel count raised to at least 1.
MetronomeClock make_metronome_clock(MetronomeSharedPtr shared, uint32_t device_channels, float sample_rate);

// Fill `count` interleaved samples, one variant per sample format (16-bit unsigned is the
// signed value XOR 0x8000). Allocate nothing and take no lock.
void metronome_audio_callback(MetronomeClock& clock, float* out, size_t count);
void metronome_audio_callback(MetronomeClock& clock, int16_t* out, size_t count);
void metronome_audio_callback(MetronomeClock& clock, uint16_t* out, size_t count);

// The stream's error callback: "metronome audio error: {}" on standard error.
void metronome_error_callback(const std::string& text);

}  // namespace quivertane
