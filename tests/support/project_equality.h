#pragma once
// Field-by-field equality of two projects that names the first difference it finds.
#include <gtest/gtest.h>

#include "model/project.h"

namespace quivertane::test {

// Success when every track, clip, note, lane, point and the tempo, rate and loop match;
// audio buffers compare by their samples.
::testing::AssertionResult projects_equal(const Project& a, const Project& b);

}  // namespace quivertane::test
