#pragma once
// The bytes the C library's allocator has handed out and not had back: memory figures of
// tests and benchmarks, taken before and after.
#include <malloc.h>

#include <cstddef>

namespace quivertane::test {

inline size_t heap_in_use() {
  const struct mallinfo2 m = ::mallinfo2();
  return m.uordblks + m.hblkhd;
}

}  // namespace quivertane::test
