#pragma once
// The offline mixdown's schedule: the tracks' runs of blocks rendered on a pool of threads into a
// ring of slots, each run summed and handed on in order by the calling thread once all its tracks
// are in.
// Implements: work stealing (each thread keeps to its own share of the tracks while it can,
// going round them in order so that they advance run by run, then helps with the others'; each
// walk goes on from where the last one stopped, so a take costs the same at any track count); a ring of slots, so that the
// tracks of later runs go on while one run waits for a slow track or for its sum; waiting that
// spins, then yields, then sleeps; the first exception a thread throws, thrown again on the
// calling thread after every thread has stopped.
// Does not: render or sum (the caller's callbacks do), or allocate once it is made.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/worker_pool.h"

namespace quivertane {

class MixdownSchedule {
 public:
  // Renders `frames` frames of one track, its run from frame `start`, into left and right.
  using RenderRun = std::function<void(size_t track, uint64_t start, size_t frames, float* left, float* right)>;
  // Sums the `frames` frames of one run from every track's (track t's at t x the run length) and
  // hands them on; false stops the mixdown.
  using SumRun = std::function<bool(const float* left, const float* right, size_t frames)>;

  // `tracks` tracks over `frames` frames, in runs of `run` frames and a ring of `slots` runs.
  MixdownSchedule(size_t tracks, uint64_t frames, size_t run, size_t slots);

  // Renders and sums every run on the pool's threads, the sums in order on the calling thread;
  // returns once every run is summed or a sum has stopped the mixdown.
  void run(WorkerPool& pool, const RenderRun& render, const SumRun& sum);

 private:
  // Whose turn a track is: the runs it has rendered, and whether a thread is rendering it now.
  struct alignas(64) TrackTurn {
    std::atomic<uint64_t> next{0};
    std::atomic<bool> busy{false};
  };
  // Tracks still to render into a slot's run.
  struct alignas(64) SlotCount {
    std::atomic<size_t> left{0};
  };

  size_t frames_of(uint64_t k) const;
  // The next free track of from..to-1, going round from `cursor` (left past it), whose next run
  // has a slot (below `limit`), or SIZE_MAX.
  size_t next_free(size_t from, size_t to, size_t& cursor, uint64_t limit) const;
  // Renders the next run of track t if it is free and that run has a slot; false otherwise.
  bool take(size_t t, uint64_t limit, const RenderRun& render);
  // Sums the oldest run once all its tracks are in, hands it on and frees its slot.
  bool sum_ready(const SumRun& sum);
  // One thread's part: thread `self` of `parts`; the summer also sums.
  void work(size_t self, size_t parts, bool summer, const RenderRun& render, const SumRun& sum);

  size_t tracks_, run_, slots_, slot_size_;
  uint64_t frames_, runs_;
  // Not cleared: a heard track writes every frame of its run before the sum reads it, and the
  // sum skips the others. Clearing would fall to the calling thread alone before any track
  // starts (and fault in every page there).
  std::unique_ptr<float[]> ring_left_, ring_right_;
  std::vector<TrackTurn> turns_;
  std::vector<SlotCount> pending_;
  std::atomic<uint64_t> summed_{0};   // runs summed and handed on
  std::atomic<uint64_t> claimed_{0};  // track runs taken by a thread, rendered or in progress
  std::atomic<bool> stop_{false};
};

}  // namespace quivertane
