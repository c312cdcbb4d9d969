#include "platform/pulse_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace quivertane {
namespace {

TEST(PulseQueue, StartsShortAndGrowsOnlyUpToItsLimit) {
  struct Case {
    uint32_t rate, target, request, steps;
  };
  // At 44.1 kHz the whole milliseconds round down, and a last short step reaches 38 ms.
  for (const Case& c : {Case{48000, 1344, 336, 2}, Case{44100, 1234, 308, 3}}) {
    SCOPED_TRACE(c.rate);
    const PulseQueue first = initial_pulse_queue(c.rate);
    EXPECT_EQ(first.target, c.target);
    EXPECT_EQ(first.request, c.request);
    // Each dry run adds 5 ms and keeps the request a quarter of the whole, until 38 ms.
    PulseQueue q = first;
    uint32_t grown = 0;
    for (PulseQueue next = grown_pulse_queue(q, c.rate); next.target != q.target; next = grown_pulse_queue(q, c.rate)) {
      EXPECT_EQ(next.target, std::min(q.target + c.rate / 200, c.rate * 38 / 1000));
      EXPECT_EQ(next.request, next.target / 4);
      q = next;
      ++grown;
    }
    EXPECT_EQ(grown, c.steps);
    EXPECT_EQ(q.target, c.rate * 38 / 1000);
  }
}

TEST(PulseOutput, NoServerIsNoDevice) {
  const char* before = std::getenv("PULSE_SERVER");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  setenv("PULSE_SERVER", "unix:/nonexistent/pulse", 1);
  EXPECT_EQ(probe_pulse_output_device(), nullptr);
  if (saved) setenv("PULSE_SERVER", saved->c_str(), 1);
  else unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace quivertane
