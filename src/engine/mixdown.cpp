#include "engine/mixdown.h"

#include <algorithm>
#include <new>

#include "engine/renderer.h"
#include "engine/soft_clip.h"
#include "engine/worker_pool.h"
#include "model/numeric.h"

namespace quivertane {

namespace {

constexpr size_t MIXDOWN_BLOCK = 512;
// Blocks gathered before the sink sees them: fewer, larger writes, still a constant amount.
constexpr size_t BLOCKS_PER_HANDOFF = 16;
// Also caps the frame count for absurd sample rates, where 30 minutes would not fit in memory.
constexpr double MIXDOWN_MAX_RATE = 192000.0;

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
    // One worker per track at most: more would only wait.
    const size_t want = workers == 0 ? WorkerPool::core_count() : workers;
    WorkerPool pool(std::max<size_t>(1, std::min(want, project.tracks.size())));
    TrackWorkers spread{&pool, {}, {}, {}};
    Renderer renderer;
    std::vector<float> out;
    out.reserve(2 * MIXDOWN_BLOCK * BLOCKS_PER_HANDOFF);
    for (uint64_t p = 0; p < frames; p += MIXDOWN_BLOCK) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(MIXDOWN_BLOCK, frames - p));
      render_block(renderer, project, p, true, n, &spread);
      for (size_t i = 0; i < n; ++i) {
        out.push_back(soft_clip(renderer.master_left[i]));
        out.push_back(soft_clip(renderer.master_right[i]));
      }
      if (out.size() + 2 * MIXDOWN_BLOCK > out.capacity() || p + n >= frames) {
        if (Status s = sink(out); !s) return s;
        out.clear();
      }
    }
    return ok_status();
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
