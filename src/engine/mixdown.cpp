#include "engine/mixdown.h"

#include <algorithm>
#include <new>

#include "engine/renderer.h"
#include "engine/soft_clip.h"
#include "model/numeric.h"

namespace quivertane {

namespace {

constexpr size_t MIXDOWN_BLOCK = 512;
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

Result<std::vector<float>> render_mixdown(const Project& project) {
  const uint64_t frames = mixdown_frame_count(project);
  // A clip start or length from a file has no upper bound; without a cap the reservation below
  // would ask for terabytes, or the loop run for hours.
  const double seconds = static_cast<double>(frames) / static_cast<double>(project.sample_rate);
  if (frames > 0 && (!(seconds <= MIXDOWN_MAX_SECONDS) ||
                     static_cast<double>(frames) > MIXDOWN_MAX_SECONDS * MIXDOWN_MAX_RATE)) {
    return Error{"the song is longer than 30 minutes, the longest a mixdown renders"};
  }
  std::vector<float> out;
  try {
    out.reserve(static_cast<size_t>(frames) * 2);
  } catch (const std::bad_alloc&) {
    return Error{"not enough memory for the mixdown"};
  }
  Renderer renderer;
  for (uint64_t p = 0; p < frames; p += MIXDOWN_BLOCK) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(MIXDOWN_BLOCK, frames - p));
    render_block(renderer, project, p, true, n);
    for (size_t i = 0; i < n; ++i) {
      out.push_back(soft_clip(renderer.master_left[i]));
      out.push_back(soft_clip(renderer.master_right[i]));
    }
  }
  return out;
}

}  // namespace quivertane
