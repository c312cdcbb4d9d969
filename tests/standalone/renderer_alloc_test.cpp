// The renderer runs on the audio thread: once its lists have grown to the song, a block must not
// touch the heap. This program replaces the global allocator to count allocations.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/renderer.h"
#include "model/demo_project.h"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace quivertane {
namespace {

TEST(RendererAllocation, SteadyBlocksDoNotAllocate) {
  Project p = demo_project(44100.0f);
  for (Track& t : p.tracks) {
    t.effect_settings.eq.on = t.effect_settings.comp.on = true;
    t.effect_settings.reverb.on = t.effect_settings.delay.on = true;
  }
  p.tracks[0].automation_lanes.push_back({"volume", {{0, 0.2f}, {8, 1.0f}}});
  p.tracks[1].automation_lanes.push_back({"pan", {{0, -1.0f}, {16, 1.0f}}});
  Renderer r;
  const uint64_t song = 16 * 26460;  // 16 beats at 100 bpm
  for (uint64_t at = 0; at < song; at += 512) render_block(r, p, at, true, 512);  // warm-up: lists grow
  const long before = g_allocations.load();
  for (uint64_t at = 0; at < song; at += 512) render_block(r, p, at, true, 512);
  for (int i = 0; i < 50; ++i) render_block(r, p, 0, false, 300);  // stopped, shorter buffers
  EXPECT_EQ(g_allocations.load() - before, 0);
}

}  // namespace
}  // namespace quivertane
