#include "engine/engine_callback.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/renderer.h"
#include "engine/soft_clip.h"
#include "engine/transport.h"
#include "platform/denormals.h"

namespace quivertane {

namespace {

// Raises a stored non-negative float to at least `value`. Non-negative floats order like their
// bit patterns read as unsigned integers, so the comparison needs no float load.
void raise_peak(std::atomic<uint32_t>& stored, float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  uint32_t current = stored.load(std::memory_order_relaxed);
  while (bits > current && !stored.compare_exchange_weak(current, bits, std::memory_order_relaxed)) {
  }
}

uint64_t saturating_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// assign keeps the capacity, so a steady buffer size never allocates.
void zero_frames(std::vector<float>& buffer, size_t frames) { buffer.assign(frames, 0.0f); }

// One pass of at most ENGINE_BLOCK_FRAMES frames: renders, limits and writes it, feeds the ring
// and raises the pass's peaks into `peak_left`/`peak_right`.
void render_pass(EngineShared& engine, const Project* snapshot, NoteStarts* starts, AnalyzerBuffer& analyzer,
                 float* output, size_t frames, size_t channels, float& peak_left, float& peak_right) {
  zero_frames(engine.mix_left, frames);
  zero_frames(engine.mix_right, frames);

  size_t done = 0;
  while (done < frames) {
    const size_t remaining = frames - done;
    size_t chunk = remaining;
    bool wrap = false;
    uint64_t loop_start = 0;
    if (engine.playing && engine.loop_samples) {
      const auto [start, end] = *engine.loop_samples;
      // Written without a sum, which could overflow after a seek to a huge beat.
      if (start < end && engine.position < end && remaining >= end - engine.position) {
        chunk = static_cast<size_t>(end - engine.position);
        wrap = true;
        loop_start = start;
      }
    }
    if (snapshot) {
      if (starts) {
        render_block(engine.renderer, *snapshot, *starts, engine.position, engine.playing, chunk);
      } else {
        render_block(engine.renderer, *snapshot, engine.position, engine.playing, chunk);
      }
      const float* left = engine.renderer.master_left.data();
      const float* right = engine.renderer.master_right.data();
      std::copy(left, left + chunk, engine.mix_left.begin() + static_cast<std::ptrdiff_t>(done));
      std::copy(right, right + chunk, engine.mix_right.begin() + static_cast<std::ptrdiff_t>(done));
    }
    if (engine.playing) engine.position = saturating_add(engine.position, chunk);
    done += chunk;
    if (wrap) {
      engine.position = loop_start;
      release_sequenced_voices(engine.renderer);
    }
  }

  const uint64_t written = analyzer.write_count.load(std::memory_order_relaxed);
  for (size_t i = 0; i < frames; ++i) {
    const float l = engine.mix_left[i];
    const float r = engine.mix_right[i];
    // The meters show the level before limiting; NaN fails the comparison and is skipped.
    if (std::fabs(l) > peak_left) peak_left = std::fabs(l);
    if (std::fabs(r) > peak_right) peak_right = std::fabs(r);
    const float cl = soft_clip(l);
    const float cr = soft_clip(r);
    const float mono = (cl + cr) * 0.5f;
    analyzer.samples[(written + i) % ANALYZER_RING].store(mono, std::memory_order_relaxed);
    float* frame = output + i * channels;
    if (channels == 1) {
      frame[0] = mono;
    } else {
      frame[0] = cl;
      frame[1] = cr;
      std::fill(frame + 2, frame + channels, 0.0f);
    }
  }
  analyzer.write_count.store(written + frames, std::memory_order_relaxed);
}

}  // namespace

void engine_audio_callback(EngineShared& engine, AnalyzerBuffer& analyzer, float* output, size_t len,
                           size_t channels) {
  if (channels == 0) return;  // the stream never reports it; nothing sensible to write
  ScopedFlushDenormals flush;
  std::lock_guard lock(engine.mutex);
  const size_t frames = len / channels;
  // Our own reference keeps the snapshot alive even if a publish swapped it; it is given up
  // before the unlock, so the publisher always holds the last reference to an old snapshot.
  std::shared_ptr<const Project> snapshot = engine.project;

  // The publish's index of the song's notes, when it was built for this snapshot (owner order
  // compares the handles without touching their counts).
  const std::weak_ptr<const Project>& indexed = engine.note_starts_song;
  NoteStarts* starts =
      !indexed.owner_before(snapshot) && !snapshot.owner_before(indexed) ? &engine.note_starts : nullptr;

  float peak_left = 0.0f, peak_right = 0.0f;
  for (size_t done = 0; done < frames;) {
    const size_t pass = std::min(frames - done, ENGINE_BLOCK_FRAMES);
    render_pass(engine, snapshot.get(), starts, analyzer, output + done * channels, pass, channels, peak_left,
                peak_right);
    done += pass;
  }
  // A buffer that is not a whole number of frames leaves no stale samples in its tail.
  std::fill(output + frames * channels, output + len, 0.0f);
  raise_peak(analyzer.peak_left, peak_left);
  raise_peak(analyzer.peak_right, peak_right);

  snapshot.reset();
}

void audio_error_callback(const std::string& text) { std::fprintf(stderr, "audio error: %s\n", text.c_str()); }

}  // namespace quivertane
