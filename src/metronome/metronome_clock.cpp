/*
 * Produces the metronome's click inside the audio callback. run_clock first applies a resync when
 * the shared generation has changed. It then reads the shared settings once per buffer and
 * advances a fractional beat counter by one step per frame, starting a click each time the counter
 * crosses a whole beat. click_sample renders that click as a decaying two-partial sine. A writer
 * struct converts each sample to the stream's format and copies it to every channel of the frame,
 * and the beat reached is stored back for the GUI.
 */
#include "metronome/metronome_clock.h"

#include <cmath>
#include <cstdio>

#include "model/numeric.h"
#include "platform/denormals.h"

namespace quivertane {

MetronomeClock make_metronome_clock(MetronomeSharedPtr shared, uint32_t device_channels, float sample_rate) {
  MetronomeClock clock;
  clock.shared = std::move(shared);
  // With zero channels the frame loop in run_clock would never advance.
  clock.channels = device_channels > 0 ? device_channels : 1;
  clock.sample_rate = sample_rate;
  return clock;
}

namespace {

// The click's next sample; advances the click and silences it once the envelope is inaudible.
float click_sample(MetronomeClock& c, float volume) {
  if (c.click_frame == CLICK_SILENT) return 0.0f;
  // u is the time since the click began, in seconds.
  const float u = static_cast<float>(c.click_frame) / c.sample_rate;
  const float env = std::exp(-190.0f * u);
  // The envelope drops below 0.001 at about 0.036 s, roughly 1600 frames at 44100 Hz, and the
  // click ends there.
  if (env < 0.001f) {
    c.click_frame = CLICK_SILENT;
    return 0.0f;
  }
  const float phase = TWO_PI_F * c.click_frequency * u;
  // The signal is the fundamental plus its octave at 0.35, scaled by the beat's gain and half the
  // volume.
  const float s = env * (std::sin(phase) + 0.35f * std::sin(2.0f * phase)) * c.click_gain * (0.5f * volume);
  ++c.click_frame;
  return s;
}

int16_t to_i16(float s) {
  // The value is clamped before truncation: 0.5 gives 16384, and 1.0 gives 32768, clamped to
  // 32767.
  const float scaled = std::fmin(std::fmax(s * 32768.0f, -32768.0f), 32767.0f);
  return static_cast<int16_t>(scaled);  // truncation toward zero
}

struct WriteF32 {
  static float convert(float s) { return s; }
};
struct WriteI16 {
  static int16_t convert(float s) { return to_i16(s); }
};
struct WriteU16 {
  // Flipping the top bit moves signed zero to the unsigned midpoint: 0 becomes 32768, and -32768
  // becomes 0.
  static uint16_t convert(float s) { return static_cast<uint16_t>(static_cast<uint16_t>(to_i16(s)) ^ 0x8000u); }
};

template <class Writer, class T>
void run_clock(MetronomeClock& c, T* out, size_t count) {
  ScopedFlushDenormals flush;
  MetronomeShared& shared = *c.shared;

  // Acquire pairs with the GUI's release increment, so resync_beat is the value stored before it.
  const uint32_t generation = shared.generation.load(std::memory_order_acquire);
  if (generation != c.generation_seen) {
    c.generation_seen = generation;
    c.beat = shared.resync_beat.load(std::memory_order_relaxed);
    // Just below the target, so a resync onto a whole beat clicks that beat at once.
    c.last_beat = saturating_cast<int64_t>(std::floor(c.beat - 0.000000001));
  }

  const bool active = shared.running.load(std::memory_order_relaxed) && shared.enabled.load(std::memory_order_relaxed);
  const float volume = shared.volume.load(std::memory_order_relaxed);
  uint32_t beats_per_bar = shared.beats_per_bar.load(std::memory_order_relaxed);
  // Zero beats per bar would make the downbeat modulo divide by zero.
  if (beats_per_bar == 0) beats_per_bar = 1;
  const bool accent = shared.accent.load(std::memory_order_relaxed);
  const double bpm = clamp_nan_low(shared.bpm.load(std::memory_order_relaxed), 20.0, 400.0);
  // This is the beat advance per frame: 120 bpm at 48000 Hz gives 2 / 48000, about 0.0000417.
  const double step = bpm / 60.0 / static_cast<double>(c.sample_rate);

  // i steps one interleaved frame at a time, and a trailing partial frame is filled only up to
  // count.
  for (size_t i = 0; i < count; i += c.channels) {
    if (active) {
      const int64_t b = saturating_cast<int64_t>(std::floor(c.beat));
      // Only the first frame at or past a new whole beat starts a click.
      if (b > c.last_beat) {
        c.last_beat = b;
        const int64_t bar = static_cast<int64_t>(beats_per_bar);
        // The double modulo stays non-negative, so beat -4 with 4 beats per bar still counts as a
        // downbeat.
        const bool downbeat = ((b % bar) + bar) % bar == 0;
        if (downbeat && accent) {
          c.click_frequency = CLICK_FREQUENCIES[0];
          c.click_gain = 1.0f;
        } else {
          c.click_frequency = CLICK_FREQUENCIES[1];
          c.click_gain = 0.7f;
        }
        // Restarting the frame cuts off any click still ringing.
        c.click_frame = 0;
      }
      c.beat += step;
    }
    // A click keeps decaying even after the metronome stops, because only the beat advance depends
    // on active.
    const T sample = Writer::convert(click_sample(c, volume));
    const size_t end = i + c.channels < count ? i + c.channels : count;
    for (size_t k = i; k < end; ++k) out[k] = sample;
  }

  // The beat is published only while running, so the GUI keeps the last position reached.
  if (active) shared.current_beat.store(c.beat, std::memory_order_relaxed);
}

}  // namespace

void metronome_audio_callback(MetronomeClock& clock, float* out, size_t count) {
  run_clock<WriteF32>(clock, out, count);
}
void metronome_audio_callback(MetronomeClock& clock, int16_t* out, size_t count) {
  run_clock<WriteI16>(clock, out, count);
}
void metronome_audio_callback(MetronomeClock& clock, uint16_t* out, size_t count) {
  run_clock<WriteU16>(clock, out, count);
}

void metronome_error_callback(const std::string& text) {
  std::fprintf(stderr, "metronome audio error: %s\n", text.c_str());
}

}  // namespace quivertane
