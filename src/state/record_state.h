#pragma once
// Recording: idle, counting in, or capturing live notes into a new clip.
#include <chrono>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "model/project.h"

namespace quivertane {

// The count-in before a recording, in beats of clock time at the project tempo.
inline constexpr double COUNT_IN_BEATS = 3.0;

// A key held during a recording.
struct PendingNote {
  Beat start = 0;  // the playhead when the key went down
  uint8_t key = 0;
  float velocity = 0;
};

struct RecordIdle {};
struct RecordCountIn {
  std::chrono::steady_clock::time_point started;
  Beat start_beat = 0;  // where the recording will start
  uint32_t clicks = 0;  // clicks already sounded
};
struct RecordRecording {
  std::vector<Note> notes;  // absolute start beats until recording stops
  std::vector<PendingNote> pending;  // at most one per key
  Beat start_beat = 0;
  size_t track = 0;
  // What the recording's own clip is known by: its position in the track and the track's
  // name and instrument. The recording writes only into a clip still found as it was made,
  // following it when tracks or clips are inserted or removed before it, so an undo or any
  // other edit during the recording can never make it overwrite another clip.
  size_t clip = 0;
  std::string track_name{};
  InstrumentId instrument = 0;
  size_t track_count = 0;  // tracks in the project when the clip was last found
};
using RecordState = std::variant<RecordIdle, RecordCountIn, RecordRecording>;

}  // namespace quivertane
