#pragma once
// The offline mixdown: a whole song rendered into interleaved stereo on a renderer of its own.
#include <cstdint>
#include <vector>

#include "model/project.h"
#include "model/result.h"

namespace quivertane {

// The longest song a mixdown renders (tail included), in seconds.
inline constexpr double MIXDOWN_MAX_SECONDS = 30.0 * 60.0;

// Frames a mixdown of `project` renders: the end of its last clip plus a three-second tail.
uint64_t mixdown_frame_count(const Project& project);

// Renders `project` from frame 0 in 512-frame blocks into L, R, L, R, ... samples, each soft-clipped.
// Fails, rendering nothing, for a song longer than the cap above or when memory runs out.
Result<std::vector<float>> render_mixdown(const Project& project);

}  // namespace quivertane
