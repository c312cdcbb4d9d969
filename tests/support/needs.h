#pragma once
// For the tests that need something of the machine: the test display, the test's JACK server
// (both started by tests/run.sh), an installed package. Without it such a test is skipped,
// except under CI (CI=true), where a check that cannot run fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace quivertane::test {

inline bool under_ci() {
  const char* ci = std::getenv("CI");
  return ci && std::strcmp(ci, "true") == 0;
}

}  // namespace quivertane::test

// QUIVERTANE_NEEDS(CONDITION, WHAT): the test goes on only where CONDITION holds.
#define QUIVERTANE_NEEDS(condition, what)                                        \
  if (!(condition)) {                                                            \
    if (::quivertane::test::under_ci())                                          \
      FAIL() << "needs " << (what) << ", and under CI nothing is skipped";       \
    else                                                                         \
      GTEST_SKIP() << "needs " << (what);                                        \
  }
#define QUIVERTANE_NEEDS_DISPLAY() QUIVERTANE_NEEDS(std::getenv("DISPLAY"), "a display (DISPLAY is not set)")
#define QUIVERTANE_NEEDS_JACK() \
  QUIVERTANE_NEEDS(std::getenv("QUIVERTANE_JACK"), "the test's JACK server (QUIVERTANE_JACK is not set)")
