#pragma once
// The piano roll's interface state, kept in the toolkit's temporary storage between frames.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/rect.h"
#include "platform/widget_store.h"
#include "state/gesture.h"

namespace quivertane {

inline constexpr WidgetId PIANO_ROLL_STATE_ID = widget_id("pianoroll.state");
inline constexpr WidgetId NOTE_HOVER_STATE_ID = widget_id("pianoroll.hover");
// The velocity popup's window, open while NoteHoverState names its note.
inline constexpr const char* VELOCITY_POPUP_WINDOW = "##velocity_popup";
// The rectangle the roll was last laid out in (tests and the window checks find it there).
inline constexpr WidgetId PIANO_ROLL_RECT_ID = widget_id("pianoroll.rect");

// The pointer recognisers of the grid and the key column.
inline constexpr WidgetId ROLL_GRID_POINTER_ID = widget_id("pianoroll.grid.pointer");
inline constexpr WidgetId ROLL_KEYS_POINTER_ID = widget_id("pianoroll.keys.pointer");

// The roll's note selection is AppState's (selected_notes, the focused note last).
struct PianoRollState {
  std::vector<size_t> marquee_base;    // kept when a Shift rectangle drag began
  std::optional<Point> marquee_start;  // set while a selection rectangle is dragged
  uint8_t scale = 0;
  uint8_t root = 0;
};

struct NoteHoverState {
  std::optional<size_t> popup_note;
  bool hover_active = false;
  size_t hover_note = 0;
  // The project as the open popup last saw it: a project replaced under it (undo, an
  // assistant's edit, a deletion) closes it, as its note may now be another.
  ProjectMark popup_mark;
};

}  // namespace quivertane
