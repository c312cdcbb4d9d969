#pragma once
// Field-by-field equality of two projects that names the first difference it finds.
#include <gtest/gtest.h>

#include "model/project.h"

namespace quivertane::test {

// Success when every track, clip, note, lane, point and the tempo, rate and loop match;
// audio buffers compare by their samples.
::testing::AssertionResult projects_equal(const Project& a, const Project& b);

// Success when the engine's snapshot `played` is `project` as the engine plays it: every field
// but the track and clip names (engine_snapshot).
::testing::AssertionResult plays(const Project& played, const Project& project);

}  // namespace quivertane::test
