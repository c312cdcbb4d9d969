#pragma once
// The offline mixdown: a whole song rendered into interleaved stereo on a renderer of its own,
// its tracks spread over a pool of worker threads (mixdown_schedule.h), handed on block by block.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "model/project.h"
#include "model/result.h"

namespace quivertane {

// The longest song a mixdown renders (tail included), in seconds.
inline constexpr double MIXDOWN_MAX_SECONDS = 30.0 * 60.0;

// Frames a mixdown of `project` renders: the end of its last clip plus a three-second tail.
uint64_t mixdown_frame_count(const Project& project);

// Why `project` cannot be mixed down (a song longer than the cap above), or nothing.
Status check_mixdown_length(const Project& project);

// Receives the next soft-clipped L, R, L, R, ... samples of a mixdown; a failure stops the render.
using MixdownSink = std::function<Status(std::span<const float> samples)>;

// Renders `project` from frame 0 in 512-frame blocks, handing every stretch of samples to
// `sink` in order on the calling thread, in constant memory. `workers` threads render the
// tracks (0: one per core); the result is the same, bit for bit, for every number of workers. Fails for a song longer
// than the cap (before any sample), or with the sink's own failure.
Status stream_mixdown(const Project& project, const MixdownSink& sink, size_t workers = 0);

// The whole mixdown in one list; fails as stream_mixdown does or when memory runs out.
Result<std::vector<float>> render_mixdown(const Project& project, size_t workers = 0);

}  // namespace quivertane
