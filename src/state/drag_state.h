#pragma once
// The one pointer drag in progress on the timeline or in the piano roll.
#include <cstddef>
#include <cstdint>

namespace quivertane {

enum class DragMode : uint8_t {
  None = 0,
  MoveClip = 1,
  MoveNotes = 2,
  ResizeNoteEnd = 3,
  ResizeNoteStart = 4,
  ResizeClipEdge = 5,
};

enum class ClipEdge : uint8_t { Right = 0, Left = 1 };

// A tagged record: the fields that a mode does not use stay zero.
struct DragState {
  DragMode mode = DragMode::None;
  size_t track_index = 0;
  size_t clip_index = 0;
  double grab_offset = 0;
  size_t note_index = 0;
  int32_t key_offset = 0;
  double note_end = 0;
  ClipEdge clip_edge = ClipEdge::Right;
  // The project generation when the drag began; a drag whose project was replaced ends itself.
  uint64_t generation = 0;
};

}  // namespace quivertane
