#pragma once
// The state shared by the GUI thread and the engine's audio thread, behind one mutex,
// and the lock-free ring of recent output samples.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "engine/renderer.h"
#include "model/project.h"

namespace quivertane {

struct EngineShared {
  std::mutex mutex;  // guards every field below
  std::optional<std::pair<uint64_t, uint64_t>> loop_samples;
  Renderer renderer;
  std::vector<float> mix_left, mix_right;
  std::shared_ptr<const Project> project;
  uint64_t position = 0;
  bool playing = false;
};
using EngineSharedPtr = std::shared_ptr<EngineShared>;

inline constexpr size_t ANALYZER_RING = 8192;

struct AnalyzerBuffer {
  std::array<std::atomic<float>, ANALYZER_RING> samples{};
  std::atomic<uint64_t> write_count{0};
  std::atomic<uint32_t> peak_left{0};   // float bit patterns
  std::atomic<uint32_t> peak_right{0};
  std::atomic<float> sample_rate{44100.0f};
};
using AnalyzerBufferPtr = std::shared_ptr<AnalyzerBuffer>;

}  // namespace quivertane
