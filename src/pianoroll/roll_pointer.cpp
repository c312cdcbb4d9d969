/*
 * Turns pointer presses, drags and clicks on the piano roll grid into note edits and selection
 * changes. roll_drag_start decides what a drag does: a press on a note starts an end, start or
 * move gesture through begin_drag_on_note; in pen mode it adds a note and at once drags its end;
 * otherwise it begins a selection rectangle in r.st. roll_dragged then either recomputes the
 * rectangle's selection or passes the pointer to the open gesture's handler. Clicks select,
 * toggle, cut or add notes, and secondary clicks delete.
 */
#include <algorithm>
#include <cstdint>

#include "keyboard/live_notes.h"
#include "pianoroll/roll_editing.h"
#include "pianoroll/roll_frame.h"

namespace quivertane {
namespace {

// Shown in the status line when split_note_at refuses the cut.
constexpr const char* CUT_REFUSED = "Ctrl+click inside a note, away from its edges, to cut it.";

// Clamped while still an int so the narrowing cast cannot wrap: a key of 130 becomes 127, not 2.
uint8_t key_at(const RollFrame& r, float y) { return static_cast<uint8_t>(std::clamp(r.view.key_at_y(y), 0, 127)); }

// Where a new note at pointer x starts: the grid line at or before it (unchanged with Alt).
Beat new_note_start(const RollFrame& r, float x) {
  // Keeps a note placed left of the first beat from starting before beat 0.
  return std::max(snap_down(r.view.beat_at_x(x), r.app.grid, r.alt), 0.0);
}

// A drag begins on note `hit`: by the zone under the pointer, its end, its start or its body.
void begin_drag_on_note(RollFrame& r, size_t hit, Point p) {
  // A copy, so the start, length and key used below are those at the press.
  const Note note = r.notes()[hit];
  // The selection changes before the gesture opens; Shift adds to it instead of replacing it.
  pick_note(r.selection(), hit, r.shift);
  // The note's pixel edges, which note_zone compares with the pointer's x.
  const float x0 = r.view.x_of_beat(note.start), x1 = r.view.x_of_beat(note.start + note.length);
  switch (note_zone(x0, x1, p.x)) {
    // The undo step is taken here, unlike the pen-mode drag in roll_drag_start, which passes
    // GestureUndo::Taken after add_note.
    case NoteZone::End: begin_note_drag(r.app, NoteEndDrag{r.track, r.clip, hit}, GestureUndo::Now); break;
    case NoteZone::Start:
      // The note's end is stored so it stays put while the start moves; start_drag hands it to
      // resized_start.
      begin_note_drag(r.app, NoteStartDrag{r.track, r.clip, hit, note.start + note.length}, GestureUndo::Now);
      break;
    case NoteZone::Body: {
      // The pointer's key minus the note's key, computed in 64 bits and clamped so the subtraction
      // cannot overflow; move_drag subtracts it again.
      const auto key_offset = static_cast<int32_t>(
          std::clamp<int64_t>(int64_t{r.view.key_at_y(p.y)} - note.key, INT32_MIN, INT32_MAX));
      begin_note_drag(r.app, NoteMoveDrag{r.track, r.clip, hit, key_offset, r.view.beat_at_x(p.x) - note.start},
                      GestureUndo::Now);
      break;
    }
  }
  // Sounds the pressed note's key whichever zone was hit.
  preview_note(r.app, r.track, note.key);
}

// The grab offset keeps the pointer at the same place on the note: with an offset of 0.5, a
// pointer at beat 4.3 and a 0.25 grid, the target 3.8 snaps to 3.75. note_move derives one time
// and key shift from note g, and every note in the gesture set moves by it.
void move_drag(RollFrame& r, const NoteMoveDrag& d, Point p) {
  const size_t g = d.note_index;
  const std::vector<size_t> moving = gesture_set(r.selection(), g);
  const Beat b = snap_nearest(r.view.beat_at_x(p.x) - d.grab_offset, r.app.grid, r.alt);
  const auto k = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{r.view.key_at_y(p.y)} - d.key_offset, INT32_MIN, INT32_MAX));
  const NoteMove m = note_move(r.notes(), moving, g, b, k);
  move_notes(r.app, r.track, r.clip, moving, m.dt, m.dk);
  // Sounds only when the key changed, so purely sideways moves stay silent.
  if (m.dk != 0) preview_note(r.app, r.track, r.notes()[g].key);
}

void end_drag(RollFrame& r, const NoteEndDrag& d, Point p) {
  const size_t g = d.note_index;
  const Beat minimum = resize_minimum(r.app.grid, r.alt);
  const Beat b = snap_nearest(r.view.beat_at_x(p.x), r.app.grid, r.alt);
  // A pointer snapped at or before the start still leaves the note at the minimum length.
  const Beat length = std::max(b - r.notes()[g].start, minimum);
  resize_note_ends(r.app, r.track, r.clip, gesture_set(r.selection(), g), g, length, minimum);
  // Remembered so the next note added by a click (roll_click uses pen_length) gets this length.
  r.app.pen_length = length;
}

void start_drag(RollFrame& r, const NoteStartDrag& d, Point p) {
  const Beat b = snap_nearest(r.view.beat_at_x(p.x), r.app.grid, r.alt);
  const auto [start, length] = resized_start(b, d.note_end, resize_minimum(r.app.grid, r.alt));
  set_note_span(r.app, r.track, r.clip, d.note_index, start, length);
}

}  // namespace

void roll_drag_start(RollFrame& r, Point p) {
  // A press on a note wins over pen mode.
  if (const auto hit = hit_note(r.notes(), r.view, p.x, p.y)) return begin_drag_on_note(r, *hit, p);
  if (r.app.pen_mode) {
    // Drawing a note by dragging: a grid step long, its end pulled by the rest of the drag.
    const uint8_t key = key_at(r, p.y);
    const auto index = add_note(r.app, r.track, r.clip, {new_note_start(r, p.x), r.app.grid, NEW_NOTE_VELOCITY, key});
    // No drag when add_note adds nothing.
    if (!index) return;
    begin_note_drag(r.app, NoteEndDrag{r.track, r.clip, *index}, GestureUndo::Taken);
    preview_note(r.app, r.track, key);
    return;
  }
  // With Shift, the current selection is kept as the base that the rectangle adds to; without it,
  // the selection starts empty.
  r.st.marquee_start = p;
  r.st.marquee_base = r.shift ? r.selection() : std::vector<size_t>{};
  if (!r.shift) r.selection().clear();
}

void roll_dragged(RollFrame& r, Point p) {
  // While a rectangle is dragged, no note gesture is serviced.
  if (r.st.marquee_start) {
    r.selection() = marquee_selection(r.st.marquee_base, r.notes(), r.view, *r.st.marquee_start, p);
    return;
  }
  if (!note_drag_current(r.app, r.track, r.clip)) return;
  const size_t count = r.notes().size();
  // Each gesture's index is checked against the current note count before use.
  if (const auto* d = open_gesture<NoteMoveDrag>(r.app); d && d->note_index < count) move_drag(r, *d, p);
  else if (const auto* e = open_gesture<NoteEndDrag>(r.app); e && e->note_index < count) end_drag(r, *e, p);
  else if (const auto* s = open_gesture<NoteStartDrag>(r.app); s && s->note_index < count) start_drag(r, *s, p);
}

void roll_click(RollFrame& r, Point p, bool double_click) {
  if (const auto hit = hit_note(r.notes(), r.view, p.x, p.y)) {
    if (r.ctrl) {
      r.selection() = {*hit};
      // The cut falls on the grid line nearest the pointer.
      const Beat b = snap_nearest(r.view.beat_at_x(p.x), r.app.grid, r.alt);
      if (!split_note_at(r.app, r.track, r.clip, *hit, b)) r.app.status = CUT_REFUSED;
    } else if (r.shift) {
      toggle_note(r.selection(), *hit);
    } else {
      r.selection() = {*hit};
      preview_note(r.app, r.track, r.notes()[*hit].key);
    }
    return;
  }
  // A double-click adds a note even outside pen mode, using the last resized length.
  if (r.app.pen_mode || double_click) {
    const uint8_t key = key_at(r, p.y);
    if (add_note(r.app, r.track, r.clip, {new_note_start(r, p.x), r.app.pen_length, NEW_NOTE_VELOCITY, key}))
      preview_note(r.app, r.track, key);
    return;
  }
  // A click on empty grid clears the selection unless Shift is held.
  if (!r.shift) r.selection().clear();
}

void roll_secondary_click(RollFrame& r, Point p) {
  const auto hit = hit_note(r.notes(), r.view, p.x, p.y);
  if (!hit) return;
  const std::vector<size_t>& sel = r.selection();
  // A note that is part of the selection deletes the whole selection; any other note deletes
  // alone.
  const bool selected = std::find(sel.begin(), sel.end(), *hit) != sel.end();
  delete_notes(r.app, r.track, r.clip, selected ? sel : std::vector<size_t>{*hit});
  // Cleared because the stored indices no longer match the shortened note list.
  r.selection().clear();
}

}  // namespace quivertane
