#pragma once
// Where an instrument dragged from the browser lands on the timeline: the timeline's feedback
// while dragging and the drop itself both ask this rule, so the two always agree.
#include <cstddef>
#include <vector>

#include "model/project.h"

namespace quivertane {

// The height of one track row on the timeline, clip body and automation strip together.
inline constexpr float TRACK_ROW_HEIGHT = 112;

// A new track inserted so that it gets `index`, or track `index` taking the instrument.
struct DropTarget {
  enum class Kind { Insert, Replace };
  Kind kind = Kind::Insert;
  size_t index = 0;

  static DropTarget insert(size_t k) { return {Kind::Insert, k}; }
  static DropTarget replace(size_t k) { return {Kind::Replace, k}; }
  bool operator==(const DropTarget&) const = default;
};

// The target under pointer height `pointer_y`: the outer quarters of a row and an audio
// track's halves insert beside it, an instrument track's middle half replaces; the pointer's x
// plays no part.
DropTarget instrument_drop_target(float pointer_y, float lanes_top, float vscroll, const std::vector<Track>& tracks);

// The same over a timeline whose bottom edge is `timeline_bottom`: a pointer below it (over the
// panels beneath) means a new last track, never a row scrolled off under those panels.
DropTarget instrument_drop_target_in(float pointer_y, float timeline_bottom, float lanes_top, float vscroll,
                                     const std::vector<Track>& tracks);

}  // namespace quivertane
