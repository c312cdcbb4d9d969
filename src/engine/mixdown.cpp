#include "engine/mixdown.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "engine/renderer.h"
#include "engine/soft_clip.h"
#include "engine/worker_pool.h"
#include "model/numeric.h"

namespace quivertane {

namespace {

constexpr size_t MIXDOWN_BLOCK = 512;
// A worker's task is one track over a run of this many blocks. Runs go into a ring of slots,
// so that the tracks of later runs go on while one run waits for a slow track (a thread the
// system set aside) or for its master sum. Every track keeps its run after volume and pan in
// each slot, so many tracks get shorter runs: the ring holds at most RING_SAMPLES in all.
constexpr size_t RUN_BLOCKS = 8;
constexpr size_t RING_SLOTS = 4;
constexpr size_t RING_SAMPLES = size_t{4} << 20;

// Also caps the frame count for absurd sample rates, where 30 minutes would not fit in memory.
constexpr double MIXDOWN_MAX_RATE = 192000.0;

size_t run_blocks(size_t tracks) {
  const size_t per_block = RING_SLOTS * 2 * MIXDOWN_BLOCK * std::max<size_t>(tracks, 1);
  return std::clamp<size_t>(RING_SAMPLES / per_block, 1, RUN_BLOCKS);
}

// Slots for runs of `run` frames: fewer for thousands of tracks, where even one-block runs in
// every slot would pass the cap; one slot still works, run by run.
size_t ring_slots(size_t tracks, size_t run) {
  return std::clamp<size_t>(RING_SAMPLES / (2 * run * std::max<size_t>(tracks, 1)), 1, RING_SLOTS);
}

// A thread with nothing to take waits for another's run or the sum: spinning at first, then
// yielding, then sleeping, so that one long track does not keep every other core busy waiting.
void pause_briefly(unsigned& idle) {
  ++idle;
  if (idle > 4096) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  } else if (idle % 64 == 0) {
    std::this_thread::yield();
  } else {
#if defined(__SSE__) || defined(__x86_64__)
    _mm_pause();
#endif
  }
}

// Whose turn a track is: the runs it has rendered, and whether a thread is rendering it now.
struct alignas(64) TrackTurn {
  std::atomic<uint64_t> next{0};
  std::atomic<bool> busy{false};
};

// Tracks still to render into a slot's run.
struct alignas(64) SlotCount {
  std::atomic<size_t> left{0};
};

}  // namespace

uint64_t mixdown_frame_count(const Project& project) {
  double end = 0.0;  // beats; every clip counts, muted or not
  for (const Track& track : project.tracks) {
    for (const Clip& clip : track.clips) {
      const double e = clip.start + clip_span(clip, project.bpm, project.sample_rate);
      if (e > end) end = e;  // NaN candidates are skipped
    }
  }
  const uint64_t song = saturating_cast<uint64_t>(end * 60.0 / project.bpm * static_cast<double>(project.sample_rate));
  const uint64_t tail = saturating_cast<uint64_t>(project.sample_rate * 3.0f);
  return song > UINT64_MAX - tail ? UINT64_MAX : song + tail;
}

Status check_mixdown_length(const Project& project) {
  const uint64_t frames = mixdown_frame_count(project);
  // A clip start or length from a file has no upper bound; without a cap the render would run
  // for hours and its file outgrow the format.
  const double seconds = static_cast<double>(frames) / static_cast<double>(project.sample_rate);
  if (frames > 0 && (!(seconds <= MIXDOWN_MAX_SECONDS) ||
                     static_cast<double>(frames) > MIXDOWN_MAX_SECONDS * MIXDOWN_MAX_RATE)) {
    return Error{"the song is longer than 30 minutes, the longest a mixdown renders"};
  }
  return ok_status();
}

Status stream_mixdown(const Project& project, const MixdownSink& sink, size_t workers) {
  if (Status s = check_mixdown_length(project); !s) return s;
  const uint64_t frames = mixdown_frame_count(project);
  return catch_out_of_memory([&]() -> Status {
    const size_t tracks = project.tracks.size();
    // One worker per track at most: more would only wait.
    const size_t want = workers == 0 ? WorkerPool::core_count() : workers;
    WorkerPool pool(std::max<size_t>(1, std::min(want, tracks)));
    Renderer renderer;
    TrackRuns state;
    prepare_track_runs(renderer, project, MIXDOWN_BLOCK, state);
    const size_t run = MIXDOWN_BLOCK * run_blocks(tracks);
    const uint64_t runs = (frames + run - 1) / run;
    const size_t slots = pool.size() == 1 ? 1 : ring_slots(tracks, run);
    const size_t slot_size = tracks * run;
    // Not cleared: a heard track writes every frame of its run before the sum reads it, and the
    // sum skips the others. Clearing would fall to the calling thread alone before any track
    // starts (and fault in every page there).
    const auto ring_left = std::make_unique_for_overwrite<float[]>(slots * slot_size);
    const auto ring_right = std::make_unique_for_overwrite<float[]>(slots * slot_size);
    std::vector<float> master_left(run), master_right(run), out(2 * run);
    std::vector<TrackTurn> turns(tracks);
    std::vector<SlotCount> pending(slots);
    for (SlotCount& c : pending) c.left.store(tracks, std::memory_order_relaxed);
    std::atomic<uint64_t> summed{0};  // runs summed and handed to the sink
    std::atomic<uint64_t> claimed{0};  // track runs taken by a thread, rendered or in progress
    std::atomic<bool> stop{false};
    Status failed = ok_status();
    std::exception_ptr thrown;
    std::mutex thrown_mutex;
    const auto frames_of = [&](uint64_t k) { return static_cast<size_t>(std::min<uint64_t>(run, frames - k * run)); };
    const auto fail = [&](std::exception_ptr e) {
      std::lock_guard lock(thrown_mutex);
      if (!thrown) thrown = e;
      stop.store(true, std::memory_order_relaxed);
    };

    // Renders the next run of track t if it is free and that run has a slot; false otherwise.
    const auto take = [&](size_t t, uint64_t limit) {
      TrackTurn& turn = turns[t];
      if (turn.next.load(std::memory_order_relaxed) >= limit || turn.busy.load(std::memory_order_relaxed)) return false;
      bool expected = false;
      if (!turn.busy.compare_exchange_strong(expected, true, std::memory_order_acquire)) return false;
      const uint64_t k = turn.next.load(std::memory_order_relaxed);
      if (k >= limit) {
        turn.busy.store(false, std::memory_order_release);
        return false;
      }
      claimed.fetch_add(1, std::memory_order_relaxed);
      const size_t at = (k % slots) * slot_size + t * run;
      render_track_run(renderer, project, t, k * run, frames_of(k), MIXDOWN_BLOCK, state, ring_left.get() + at,
                       ring_right.get() + at);
      turn.next.store(k + 1, std::memory_order_relaxed);
      turn.busy.store(false, std::memory_order_release);
      pending[k % slots].left.fetch_sub(1, std::memory_order_acq_rel);
      return true;
    };
    // Sums the oldest run once all its tracks are in, hands it on and frees its slot.
    const auto sum_ready = [&] {
      const uint64_t k = summed.load(std::memory_order_relaxed);
      if (k >= runs || pending[k % slots].left.load(std::memory_order_acquire) != 0) return false;
      const size_t n = frames_of(k);
      sum_track_runs(project, ring_left.get() + (k % slots) * slot_size, ring_right.get() + (k % slots) * slot_size,
                     run, n, master_left.data(), master_right.data());
      out.resize(2 * n);
      for (size_t i = 0; i < n; ++i) {
        out[2 * i] = soft_clip(master_left[i]);
        out[2 * i + 1] = soft_clip(master_right[i]);
      }
      if (Status s = sink(out); !s) {
        failed = s;
        stop.store(true, std::memory_order_relaxed);
        return false;
      }
      pending[k % slots].left.store(tracks, std::memory_order_relaxed);
      summed.store(k + 1, std::memory_order_release);
      return true;
    };

    // Every thread keeps to its own tracks while it can, their state warm in its cache, going
    // round them in order, so that they advance run by run; then it helps with the others'.
    // Each walk goes on from where the last one stopped: a take costs the same at any track
    // count (a search over the tracks per take made the mixdown grow with their square). The
    // calling thread alone sums and calls the sink, so the sink sees the runs in order on the
    // thread that called.
    const std::thread::id caller = std::this_thread::get_id();
    const size_t parts = pool.size();
    auto work = [&](size_t self) {
      const bool summer = std::this_thread::get_id() == caller;
      const size_t own_first = tracks * self / parts, own_end = tracks * (self + 1) / parts;
      size_t own_cursor = own_first, any_cursor = own_end % tracks;
      unsigned idle = 0;
      try {
        while (!stop.load(std::memory_order_relaxed) && summed.load(std::memory_order_acquire) < runs) {
          if (summer && sum_ready()) {
            idle = 0;
            continue;
          }
          const uint64_t limit = std::min<uint64_t>(runs, summed.load(std::memory_order_acquire) + slots);
          // Every run below the limit taken: nothing to look for until the sum frees a slot.
          if (claimed.load(std::memory_order_relaxed) >= limit * tracks) {
            pause_briefly(idle);
            continue;
          }
          // The next track of [from, to) from `cursor` on, round, that has a run to take.
          const auto next_free = [&](size_t from, size_t to, size_t& cursor) {
            for (size_t n = to - from; n > 0; --n) {
              const size_t t = cursor;
              if (++cursor == to) cursor = from;
              if (turns[t].next.load(std::memory_order_relaxed) < limit &&
                  !turns[t].busy.load(std::memory_order_relaxed))
                return t;
            }
            return SIZE_MAX;
          };
          size_t t = next_free(own_first, own_end, own_cursor);
          if (t == SIZE_MAX) t = next_free(0, tracks, any_cursor);
          if (t != SIZE_MAX && take(t, limit)) {
            idle = 0;
          } else {
            pause_briefly(idle);
          }
        }
      } catch (...) {
        fail(std::current_exception());  // out of memory in a voice list or in the sink
      }
    };
    if (tracks == 0) {
      // No track to wait for: every run is silence.
      for (uint64_t k = 0; k < runs && !stop.load(std::memory_order_relaxed); ++k) {
        pending[k % slots].left.store(0, std::memory_order_relaxed);
        sum_ready();
      }
    } else {
      pool.run(parts, work);
    }
    if (thrown) std::rethrow_exception(thrown);
    return failed;
  });
}

Result<std::vector<float>> render_mixdown(const Project& project, size_t workers) {
  if (Status s = check_mixdown_length(project); !s) return Error{s.error()};
  return catch_out_of_memory([&]() -> Result<std::vector<float>> {
    std::vector<float> all;
    all.reserve(static_cast<size_t>(mixdown_frame_count(project)) * 2);
    Status s = stream_mixdown(project, [&](std::span<const float> part) {
      all.insert(all.end(), part.begin(), part.end());
      return ok_status();
    }, workers);
    if (!s) return Error{s.error()};
    return all;
  });
}

}  // namespace quivertane
