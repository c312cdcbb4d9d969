#pragma once
// Recording: idle, counting in, or capturing live notes into a new clip.
#include <chrono>
#include <cstdint>
#include <variant>
#include <vector>

#include "model/project.h"

namespace quivertane {

struct PendingNote {
  Beat start = 0;  // the playhead when the key went down
  uint8_t key = 0;
  float velocity = 0;
};

struct RecordIdle {};
struct RecordCountIn {
  std::chrono::steady_clock::time_point started;
  Beat start_beat = 0;
  uint32_t clicks = 0;
};
struct RecordRecording {
  std::vector<Note> notes;  // absolute start beats until recording stops
  std::vector<PendingNote> pending;
  Beat start_beat = 0;
  size_t track = 0;
};
using RecordState = std::variant<RecordIdle, RecordCountIn, RecordRecording>;

}  // namespace quivertane
