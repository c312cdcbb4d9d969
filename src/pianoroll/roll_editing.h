#pragma once
// The piano roll's editing rules without a window: hit tests and edge zones, snapping, the
// working selection, the selection rectangle, move and resize bounds, the keyboard commands
// and the velocity badges. The view feeds them pointer positions and applies the results
// through the note commands.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "commands/command_table.h"
#include "model/project.h"
#include "pianoroll/roll_geometry.h"
#include "pianoroll/roll_state.h"
#include "platform/cursor.h"
#include "platform/gui_context.h"
#include "state/gesture.h"

namespace quivertane {

inline constexpr float NEW_NOTE_VELOCITY = 0.8f;
inline constexpr Beat FREE_RESIZE_MINIMUM = 0.03125;  // with Alt: 1/32 beat
inline constexpr float EDGE_ZONE = 6;                  // px, at most a third of the note

enum class NoteZone : uint8_t { Start, Body, End };

// The topmost note (the latest in the list) whose row and span hold the point, bounds included.
std::optional<size_t> hit_note(const std::vector<Note>& notes, const RollView& view, float x, float y);
// Which part of a note spanning x0..x1 the point x lies in.
NoteZone note_zone(float x0, float x1, float x);

// The grid's cursor while it is hovered or dragged: the resize arrow over a note's edge zone
// or while an end is dragged, else the crosshair while the pen is on, else the toolkit's own.
std::optional<CursorKind> grid_cursor(const std::vector<Note>& notes, const RollView& view, std::optional<Point> pointer,
                                      DragMode drag, bool pen);

// A pointer beat for moving, resizing or cutting: the nearest grid line, unchanged with Alt.
Beat snap_nearest(Beat b, Beat grid, bool alt);
// A pointer beat for a new note: the grid line at or before it, unchanged with Alt.
Beat snap_down(Beat b, Beat grid, bool alt);
// The shortest a resize leaves a note: the grid, or 1/32 beat with Alt.
Beat resize_minimum(Beat grid, bool alt);

// The note selection a roll frame works on, from AppState's: the selected list when it ends
// with the focused note, else the focused note alone, else nothing; indices that are no notes
// dropped.
std::vector<size_t> working_selection(const std::vector<size_t>& selected, std::optional<size_t> focused,
                                      size_t note_count);
// A press on a note: moved to the end when selected, appended with Shift, else alone.
void pick_note(std::vector<size_t>& selection, size_t note, bool shift);
// A Shift+click on a note: removed when selected, else appended.
void toggle_note(std::vector<size_t>& selection, size_t note);
// The notes a gesture on `grabbed` acts on: the selection when it holds it, else it alone.
std::vector<size_t> gesture_set(const std::vector<size_t>& selection, size_t grabbed);

// The selection while a rectangle from `a` to `b` is dragged: `base`, then every other note,
// in list order, whose row band and span meet the rectangle (bounds included).
std::vector<size_t> marquee_selection(const std::vector<size_t>& base, const std::vector<Note>& notes,
                                      const RollView& view, Point a, Point b);

// The lowest and highest key among the listed indices that are notes; none when none is.
std::optional<uint8_t> lowest_selected_key(const std::vector<size_t>& indices, const std::vector<Note>& notes);
std::optional<uint8_t> highest_selected_key(const std::vector<size_t>& indices, const std::vector<Note>& notes);

// `step` bounded so no listed note leaves keys 0..127; 0 when the bounds cross (keys past
// 127 from a file stay where they are).
int32_t bounded_key_step(int32_t step, const std::vector<size_t>& indices, const std::vector<Note>& notes);

// How far a body drag moves the set: `b` is the snapped pointer beat minus the grab offset,
// `k` the key under the pointer minus the key offset. No note goes before beat 0 or off the keys.
struct NoteMove {
  Beat dt = 0;
  int32_t dk = 0;
  bool operator==(const NoteMove&) const = default;
};
NoteMove note_move(const std::vector<Note>& notes, const std::vector<size_t>& moving, size_t grabbed, Beat b,
                   int32_t k);

// Start and length of a note whose start is dragged to the snapped beat `b`; the end stays.
std::pair<Beat, Beat> resized_start(Beat b, Beat note_end, Beat minimum);

// The roll's commands of the command table whose keys were pressed this frame, at most one per
// group, in the groups' order; takes their presses out of `input`. The commands that need
// selected notes are looked for only when `has_selection`.
std::vector<CommandId> take_roll_keys(FrameInput& input, bool has_selection);

// The badge list: the selection, the hovered note and the popup's note, ascending, once each.
std::vector<size_t> badge_notes(const std::vector<size_t>& selection, std::optional<size_t> hovered,
                                std::optional<size_t> popup);
// A note's velocity badge square, none when it lies outside the grid horizontally.
std::optional<Rect> badge_square(const Note& note, const RollView& view);

// This frame's hovered note: the one under a pointer inside the grid, else the previous one
// while the pointer stays within 2 px of its badge.
std::optional<size_t> hovered_note(const std::vector<Note>& notes, const RollView& view,
                                   std::optional<Point> pointer, const NoteHoverState& previous);

// Whether a pointer press or Esc closes the velocity popup: a press outside both the popup
// and the badge (or without a position) does.
bool popup_closes(bool escape, bool pressed, std::optional<Point> pointer, const Rect& popup, const Rect& badge);

}  // namespace quivertane
