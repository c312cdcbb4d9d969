#pragma once
// The state shared by the GUI thread and the engine's audio thread, behind one mutex,
// and the lock-free ring of recent output samples.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "engine/renderer.h"
#include "model/project.h"

namespace quivertane {

// Voices the live renderer holds room for from the start: about what one core renders of the
// costliest instrument within a 512-frame buffer at 48 kHz (the poly-ceiling benchmark).
inline constexpr size_t LIVE_VOICE_POOL = 1536;

// Most frames the live stream renders in one pass. The block buffers hold this many from the
// start (and every track's buffers the publish builds), and a larger device buffer is rendered
// in passes of this size, so that no buffer size ever makes the callback allocate.
inline constexpr size_t ENGINE_BLOCK_FRAMES = 4096;

// Everything the engine stream needs. Every field but `live_batch` is read and written only
// under `mutex`.
struct EngineShared {
  EngineShared() {
    renderer.voice_capacity = LIVE_VOICE_POOL;
    renderer.voices.reserve(LIVE_VOICE_POOL);
    // Written once, so that the callback's first use of them faults in no page.
    for (std::vector<float>* b : {&mix_left, &mix_right, &renderer.master_left, &renderer.master_right}) {
      b->assign(ENGINE_BLOCK_FRAMES, 0.0f);
      b->clear();
    }
  }

  std::mutex mutex;  // guards every field below
  // Loop region in frames (start, end); present only while the loop is on and start < end.
  std::optional<std::pair<uint64_t, uint64_t>> loop_samples;
  Renderer renderer;                       // voices, levels and effect states of the live stream
  std::vector<float> mix_left, mix_right;  // one callback's mix before limiting; audio thread only
  std::shared_ptr<const Project> project;  // the snapshot the audio thread renders
  // Where the notes of `project` start, built by the publish outside the lock; the callback
  // uses it only while `note_starts_song` names the snapshot it renders (a snapshot put in place
  // without a publish gets an index of its own from the renderer). Only the publish changes the
  // two, under the lock, and the stream writes nothing of them but the index's `order` room, so
  // the publishing thread reads them outside the lock.
  NoteStarts note_starts;
  std::weak_ptr<const Project> note_starts_song;
  // The index the last publish replaced, which the next builds in: its memory is kept, instead
  // of being freed and faulted in again at every edit. The stream never reads it.
  NoteStarts spare_note_starts;
  uint64_t position = 0;                   // playhead in frames at the project rate
  bool playing = false;
  // The GUI thread's alone, outside the mutex: while a LiveNoteBatch is open (engine/live_notes.h)
  // the live-note operations gather here and take the mutex once when it ends.
  struct LiveNoteOps* live_batch = nullptr;
};
using EngineSharedPtr = std::shared_ptr<EngineShared>;

inline constexpr size_t ANALYZER_RING = 8192;

// Written by the audio thread, read by the meters and the analyzer without a lock: each word is
// a relaxed atomic, so a reader may see part of the ring newer than write_count, and accepts it.
struct AnalyzerBuffer {
  std::array<std::atomic<float>, ANALYZER_RING> samples{};  // last mono output samples
  std::atomic<uint64_t> write_count{0};  // frames ever written; the next goes to write_count % ring
  std::atomic<uint32_t> peak_left{0};    // float bit patterns of the highest |sample| since the
  std::atomic<uint32_t> peak_right{0};   // reader last exchanged them with 0
  std::atomic<float> sample_rate{44100.0f};  // rate of the output stream in Hz
};
using AnalyzerBufferPtr = std::shared_ptr<AnalyzerBuffer>;

}  // namespace quivertane
