#pragma once
// The metronome's settings and beat position, shared with its stream without a lock.
// The GUI's "plain stores" are relaxed atomics; `generation` orders a resync request.
#include <atomic>
#include <cstdint>
#include <memory>

namespace quivertane {

struct MetronomeShared {
  std::atomic<double> bpm{100.0};
  std::atomic<double> resync_beat{0.0};
  std::atomic<double> current_beat{0.0};
  std::atomic<float> volume{0.6f};
  std::atomic<uint32_t> beats_per_bar{4};
  std::atomic<uint32_t> generation{0};
  std::atomic<bool> enabled{false};
  std::atomic<bool> running{false};
  std::atomic<bool> accent{true};
};
using MetronomeSharedPtr = std::shared_ptr<MetronomeShared>;

}  // namespace quivertane
