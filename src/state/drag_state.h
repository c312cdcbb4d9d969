#pragma once
// The one pointer drag in progress on the timeline or in the piano roll, and the one pointer
// gesture that edits the project, whatever view it runs in.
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
};

// What a pointer gesture edits.
enum class GestureKind : uint8_t {
  None = 0,
  ClipMove,
  ClipEdge,
  NoteMove,
  NoteResize,
  Velocity,
  AutomationPoint,
  HeaderSlider,
  Reorder,
  Fader,
  Knob,
  LoopBar,
  ClipLength,
  Control,  // a continuous control that names no item
};

// The gesture and the items it holds (a track, a clip, a note or point, or a control's part).
struct GestureKey {
  GestureKind kind = GestureKind::None;
  size_t track = 0, clip = 0, item = 0;
  bool operator==(const GestureKey&) const = default;
};

// The open gesture: the project generation it made its own (after its undo snapshot, if it
// took one). An abandoned gesture keeps its key until it ends, so that the rest of its
// pointer press changes nothing and begins nothing.
struct Gesture {
  GestureKey key;
  uint64_t generation = 0;
  bool abandoned = false;
};

}  // namespace quivertane
