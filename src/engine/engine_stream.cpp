/*
 * Opens the default output device as the engine's stream, reports the device's rate, and clears
 * shared state once a stream is lost. open_engine_stream accepts only f32 output. It stores the
 * rate in the analyzer before starting, and hands the device a callback that holds copies of the
 * engine and analyzer pointers. silence_lost_engine stops playback under the engine mutex, then
 * zeroes the lock-free ring and peaks.
 */
#include "engine/engine_stream.h"

#include <algorithm>

#include "engine/transport.h"

namespace quivertane {

// The 44100 fallback matches AnalyzerBuffer's initial sample_rate.
float default_output_rate(AudioHost& host) {
  AudioDevicePtr device = host.default_output_device();
  if (!device) return 44100.0f;
  Result<OutputConfig> config = device->default_output_config();
  if (!config) return 44100.0f;
  return static_cast<float>(config->sample_rate);
}

Result<AudioStreamPtr> open_engine_stream(AudioHost& host, const EngineSharedPtr& engine,
                                          const AnalyzerBufferPtr& analyzer, AudioErrorCallback on_error) {
  AudioDevicePtr device = host.default_output_device();
  if (!device) return Error{"No audio output device found"};
  Result<OutputConfig> config = device->default_output_config();
  if (!config) return Error{config.error()};
  if (config->format != SampleFormat::F32) return Error{"Unsupported audio format (f32 required)"};

  // Stored before the stream starts, so the analyzer has the device's rate from the first callback
  // on.
  analyzer->sample_rate.store(static_cast<float>(config->sample_rate), std::memory_order_relaxed);
  // A device that reports no channels would make the callback divide by zero; treat it as mono.
  const size_t channels = config->channels > 0 ? config->channels : 1;
  AudioDataCallback data = [engine, analyzer, channels](void* samples, size_t count) {
    engine_audio_callback(*engine, *analyzer, static_cast<float*>(samples), count, channels);
  };
  return start_output_stream(*device, *config, std::move(data), std::move(on_error));
}

void silence_lost_engine(EngineShared& engine, AnalyzerBuffer& analyzer) {
  {
    std::lock_guard lock(engine.mutex);
    // Sequenced voices are released only when playback was running.
    if (engine.playing) {
      engine.playing = false;
      release_sequenced_voices(engine.renderer);
    }
    std::fill(engine.renderer.levels.begin(), engine.renderer.levels.end(), 0.0f);
  }
  constexpr auto relaxed = std::memory_order_relaxed;
  // The ring and peaks are atomics, so they are cleared after the lock is released; write_count
  // keeps counting.
  for (std::atomic<float>& s : analyzer.samples) s.store(0.0f, relaxed);
  analyzer.peak_left.store(0, relaxed);
  analyzer.peak_right.store(0, relaxed);
}

}  // namespace quivertane
