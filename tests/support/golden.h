#pragma once
// The golden tests compare what the code makes with reference files in tests/golden/. After an
// intended change, QUIVERTANE_UPDATE_GOLDEN=1 makes every one of them rewrite its files instead:
//   QUIVERTANE_UPDATE_GOLDEN=1 build-test/tests/quivertane-tests --gtest_filter='*Golden*'
// and the diff is reviewed before it is committed.
#include <cstdlib>
#include <cstring>

namespace quivertane::test {

inline bool update_golden() {
  const char* v = std::getenv("QUIVERTANE_UPDATE_GOLDEN");
  return v && *v && std::strcmp(v, "0") != 0;
}

}  // namespace quivertane::test
