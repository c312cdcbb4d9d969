// Voices render on the audio thread: starting and rendering one must not touch the heap, for
// any instrument. This program replaces the global allocator to count allocations.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/voice.h"

namespace {
std::atomic<long> g_allocations{0};

void* counted_alloc(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void release(void* p) { std::free(p); }
}  // namespace

void* operator new(std::size_t n) { return counted_alloc(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }

namespace quivertane {
namespace {

TEST(VoiceAllocation, StartingAndRenderingEveryInstrumentDoesNotAllocate) {
  std::vector<std::vector<float>> left(1, std::vector<float>(512)), right = left;
  const VoiceContext context{512, 1.0f / 48000.0f, left, right};
  const long before = g_allocations.load();
  for (int id = 0; id < INSTRUMENT_COUNT; ++id) {
    for (int key : {24, 49, 96}) {
      Voice v = make_voice(static_cast<InstrumentId>(id), static_cast<uint8_t>(key), 0.8f, 0, 17, 24000, false);
      for (int block = 0; block < 200; ++block) {
        if (!render_voice(context, v)) break;
        if (block == 100) release_voice(v);
      }
    }
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
}

}  // namespace
}  // namespace quivertane
