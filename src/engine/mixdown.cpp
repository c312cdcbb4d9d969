#include "engine/mixdown.h"

#include <algorithm>

#include "engine/mixdown_schedule.h"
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
    MixdownSchedule schedule(tracks, frames, run, pool.size() == 1 ? 1 : ring_slots(tracks, run));
    std::vector<float> master_left(run), master_right(run), out(2 * run);
    Status failed = ok_status();
    schedule.run(
        pool,
        [&](size_t t, uint64_t start, size_t n, float* left, float* right) {
          render_track_run(renderer, project, t, start, n, MIXDOWN_BLOCK, state, left, right);
        },
        [&](const float* left, const float* right, size_t n) {
          sum_track_runs(project, left, right, run, n, master_left.data(), master_right.data());
          out.resize(2 * n);
          for (size_t i = 0; i < n; ++i) {
            out[2 * i] = soft_clip(master_left[i]);
            out[2 * i + 1] = soft_clip(master_right[i]);
          }
          failed = sink(out);
          return failed.ok();
        });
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
