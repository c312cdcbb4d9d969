#pragma once
// The one pointer gesture in progress, whatever view it runs in (a drag that edits the song,
// the live loop or the track order, or a continuous control), and everything it needs from
// one frame to the next: it is the only record of such a drag. edit/gesture.h begins,
// updates, ends and abandons it; a view keeps nothing of the drag and finds it again by its
// kind. (The roll's selection rectangle and the playhead's grab edit neither, and stay the
// views' own.)
#include <cstddef>
#include <cstdint>
#include <variant>

#include "model/project.h"

namespace quivertane {

// The timeline's and the piano roll's drags by number, as the tag of their drag.
enum class DragMode : uint8_t {
  None = 0,
  MoveClip = 1,
  MoveNotes = 2,
  ResizeNoteEnd = 3,
  ResizeNoteStart = 4,
  ResizeClipEdge = 5,
};

enum class ClipEdge : uint8_t { Right = 0, Left = 1 };

// A clip's body dragged along its track; `grab_offset` is the pointer's beat minus the clip's
// start when the drag began.
struct ClipMoveDrag {
  size_t track_index = 0, clip_index = 0;
  Beat grab_offset = 0;
  bool operator==(const ClipMoveDrag&) const = default;
};

// A clip's edge dragged; `original` is the clip as the drag began, which every frame rebuilds
// the clip from.
struct ClipEdgeDrag {
  size_t track_index = 0, clip_index = 0;
  ClipEdge clip_edge = ClipEdge::Right;
  Clip original;
  bool operator==(const ClipEdgeDrag&) const = default;
};

// Notes dragged by their grabbed note `note_index` of the clip: the key and beat under the
// pointer minus the note's key and start when the drag began.
struct NoteMoveDrag {
  size_t track_index = 0, clip_index = 0, note_index = 0;
  int32_t key_offset = 0;
  Beat grab_offset = 0;
  bool operator==(const NoteMoveDrag&) const = default;
};

// The end of the grabbed note (and of the selected notes with it).
struct NoteEndDrag {
  size_t track_index = 0, clip_index = 0, note_index = 0;
  bool operator==(const NoteEndDrag&) const = default;
};

// The start of the grabbed note; `note_end` is its end when the drag began.
struct NoteStartDrag {
  size_t track_index = 0, clip_index = 0, note_index = 0;
  Beat note_end = 0;
  bool operator==(const NoteStartDrag&) const = default;
};

// A point of a track's volume automation strip.
struct AutomationPointDrag {
  size_t track = 0, point = 0;
  bool operator==(const AutomationPointDrag&) const = default;
};

// A header card's volume (0) or pan (1) slider: it publishes without undo.
struct HeaderSliderDrag {
  size_t track = 0;
  uint8_t slider = 0;
  bool operator==(const HeaderSliderDrag&) const = default;
};

// A header card dragged to another place in the track list; the move is made at the release.
struct ReorderDrag {
  size_t track = 0;
  bool operator==(const ReorderDrag&) const = default;
};

// The loop bar: its drag kind (the hover zone it began in: 0 start edge, 1 end edge, 2 body,
// 3 new range), the pointer's beat minus the loop's start, the snapped beat it began at and
// the loop's length then. It changes only the live loop, never the project.
struct LoopBarDrag {
  uint8_t kind = 0;
  Beat grab_offset = 0;
  Beat anchor = 0;
  Beat length = 0;
  bool operator==(const LoopBarDrag&) const = default;
};

// Continuous controls, one undo step per pointer press: a mixer strip's fader (0), pan (1) or
// buttons (2); a track's effect knobs; a note's velocity field; a clip's length field.
struct FaderPress {
  size_t track = 0;
  uint8_t control = 0;
  bool operator==(const FaderPress&) const = default;
};
struct KnobPress {
  size_t track = 0;
  bool operator==(const KnobPress&) const = default;
};
struct VelocityPress {
  size_t track = 0, clip = 0, note = 0;
  bool operator==(const VelocityPress&) const = default;
};
struct ClipLengthPress {
  size_t track = 0, clip = 0;
  bool operator==(const ClipLengthPress&) const = default;
};

// What the open gesture edits and holds; none (monostate) when no gesture is open.
using GestureDrag = std::variant<std::monostate, ClipMoveDrag, ClipEdgeDrag, NoteMoveDrag, NoteEndDrag, NoteStartDrag,
                                 AutomationPointDrag, HeaderSliderDrag, ReorderDrag, LoopBarDrag, FaderPress,
                                 KnobPress, VelocityPress, ClipLengthPress>;

// The open gesture and the project generation it made its own (after its undo snapshot, if it
// took one). An abandoned gesture keeps its drag until it ends, so that the rest of its
// pointer press changes nothing and begins nothing.
struct Gesture {
  GestureDrag drag;
  uint64_t generation = 0;
  bool abandoned = false;
};

// The project as a menu or popup that names items by index saw it when it opened
// (edit/gesture.h tells whether it was replaced since).
struct ProjectMark {
  uint64_t generation = 0;
};

// The timeline's or the piano roll's drag that is open and not abandoned, by its tag.
inline DragMode drag_mode(const Gesture& g) {
  if (g.abandoned) return DragMode::None;
  if (std::holds_alternative<ClipMoveDrag>(g.drag)) return DragMode::MoveClip;
  if (std::holds_alternative<NoteMoveDrag>(g.drag)) return DragMode::MoveNotes;
  if (std::holds_alternative<NoteEndDrag>(g.drag)) return DragMode::ResizeNoteEnd;
  if (std::holds_alternative<NoteStartDrag>(g.drag)) return DragMode::ResizeNoteStart;
  if (std::holds_alternative<ClipEdgeDrag>(g.drag)) return DragMode::ResizeClipEdge;
  return DragMode::None;
}

}  // namespace quivertane
