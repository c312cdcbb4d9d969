/*
 * Pure helpers behind the piano roll's editing, working on a clip's note vector and a RollView's
 * geometry. Selections are vectors of note indices whose last entry is the one kept as focused;
 * the helpers here reorder, filter or extend them. Moves and resizes are clamped so keys stay
 * within 0..127 and beats at or after 0. The rest hit-tests notes, picks cursors, matches key
 * commands and decides which velocity badges show and when the hover or popup lasts.
 */
#include "pianoroll/roll_editing.h"

#include <algorithm>
#include <cmath>

namespace quivertane {
namespace {

// Edges count as inside, so a pointer on a border is taken.
bool inside(const Rect& r, Point p) { return p.x >= r.min_x && p.x <= r.max_x && p.y >= r.min_y && p.y <= r.max_y; }

// hovered_note widens a badge by 2 px, so the hover survives the 1 px gap between a note's end and
// its badge.
Rect widened(const Rect& r, float by) { return {r.min_x - by, r.min_y - by, r.max_x + by, r.max_y + by}; }

}  // namespace

std::optional<size_t> hit_note(const std::vector<Note>& notes, const RollView& view, float x, float y) {
  // Latest first: the note painted on top is the one taken. A point on a row boundary
  // belongs to both rows.
  for (size_t i = notes.size(); i-- > 0;) {
    const Note& n = notes[i];
    const float top = view.row_top(n.key);
    if (!(y >= top && y <= top + ROLL_ROW_HEIGHT)) continue;
    if (x >= view.x_of_beat(n.start) && x <= view.x_of_beat(n.start + n.length)) return i;
  }
  return std::nullopt;
}

// Each edge zone is a third of the note's width, capped at EDGE_ZONE, so a short note keeps a body
// to grab: a 12 px note gets 4 px zones. The end is tested first, so where the zones meet the end
// wins.
NoteZone note_zone(float x0, float x1, float x) {
  const float z = std::min((x1 - x0) / 3, EDGE_ZONE);
  if (x > x1 - z) return NoteZone::End;
  if (x < x0 + z) return NoteZone::Start;
  return NoteZone::Body;
}

// During a resize drag the resize cursor stays even off the note; otherwise an edge zone under the
// pointer shows it, pen mode a crosshair, and none leaves the cursor unset.
std::optional<CursorKind> grid_cursor(const std::vector<Note>& notes, const RollView& view, std::optional<Point> pointer,
                                      DragMode drag, bool pen) {
  if (drag == DragMode::ResizeNoteEnd || drag == DragMode::ResizeNoteStart) return CursorKind::ResizeHorizontal;
  if (pointer) {
    if (const auto hit = hit_note(notes, view, pointer->x, pointer->y)) {
      const Note& n = notes[*hit];
      if (note_zone(view.x_of_beat(n.start), view.x_of_beat(n.start + n.length), pointer->x) != NoteZone::Body)
        return CursorKind::ResizeHorizontal;
    }
  }
  if (pen) return CursorKind::Crosshair;
  return std::nullopt;
}

// Alt turns snapping off. With a grid of 0.25, beat 1.37 becomes 1.25 both ways, while 1.4 rounds
// to 1.5 but snaps down to 1.25.
Beat snap_nearest(Beat b, Beat grid, bool alt) { return alt ? b : std::round(b / grid) * grid; }
Beat snap_down(Beat b, Beat grid, bool alt) { return alt ? b : std::floor(b / grid) * grid; }
// A resize stops at one grid step, or at FREE_RESIZE_MINIMUM when Alt frees it.
Beat resize_minimum(Beat grid, bool alt) { return alt ? FREE_RESIZE_MINIMUM : grid; }

// The stored selection counts only while its last entry is the focused note; otherwise the focused
// note alone is the selection, and no focus means none. Indices at or past note_count are dropped,
// which can leave it empty.
std::vector<size_t> working_selection(const std::vector<size_t>& selected, std::optional<size_t> focused,
                                      size_t note_count) {
  std::vector<size_t> out;
  if (!focused) return out;
  if (!selected.empty() && selected.back() == *focused) {
    out = selected;
  } else {
    out = {*focused};
  }
  std::erase_if(out, [&](size_t i) { return i >= note_count; });
  return out;
}

// A note already selected moves to the end without changing the set; Shift appends a new note, and
// a plain pick replaces the selection with it.
void pick_note(std::vector<size_t>& selection, size_t note, bool shift) {
  const auto it = std::find(selection.begin(), selection.end(), note);
  if (it != selection.end()) {
    selection.erase(it);
    selection.push_back(note);
  } else if (shift) {
    selection.push_back(note);
  } else {
    selection = {note};
  }
}

void toggle_note(std::vector<size_t>& selection, size_t note) {
  const auto it = std::find(selection.begin(), selection.end(), note);
  if (it != selection.end()) {
    selection.erase(it);
  } else {
    selection.push_back(note);
  }
}

// A drag on a selected note carries the whole selection; on any other note only that note, and the
// selection itself is left unchanged.
std::vector<size_t> gesture_set(const std::vector<size_t>& selection, size_t grabbed) {
  if (std::find(selection.begin(), selection.end(), grabbed) != selection.end()) return selection;
  return {grabbed};
}

// Appends to `base`, in list order, every note not already in it whose row and span touch the
// rectangle between a and b.
std::vector<size_t> marquee_selection(const std::vector<size_t>& base, const std::vector<Note>& notes,
                                      const RollView& view, Point a, Point b) {
  const float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  const float y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  // Membership by a flag per note: the test runs for every note in every frame of the drag.
  std::vector<bool> taken(notes.size(), false);
  for (size_t i : base)
    if (i < notes.size()) taken[i] = true;
  std::vector<size_t> out = base;
  for (size_t i = 0; i < notes.size(); ++i) {
    if (taken[i]) continue;
    const Note& n = notes[i];
    const float top = view.row_top(n.key);
    // Overlap, not containment: a note partly inside the rectangle is taken.
    if (top > y1 || top + ROLL_ROW_HEIGHT < y0) continue;
    if (view.x_of_beat(n.start) > x1 || view.x_of_beat(n.start + n.length) < x0) continue;
    out.push_back(i);
  }
  return out;
}

namespace {

// The key `better` prefers among the listed notes, skipping indices past the list; none when no
// index names a note.
template <class Better>
std::optional<uint8_t> extreme_key(const std::vector<size_t>& indices, const std::vector<Note>& notes, Better better) {
  std::optional<uint8_t> k;
  for (size_t i : indices)
    if (i < notes.size() && (!k || better(notes[i].key, *k))) k = notes[i].key;
  return k;
}

}  // namespace

std::optional<uint8_t> lowest_selected_key(const std::vector<size_t>& indices, const std::vector<Note>& notes) {
  return extreme_key(indices, notes, std::less<>{});
}

std::optional<uint8_t> highest_selected_key(const std::vector<size_t>& indices, const std::vector<Note>& notes) {
  return extreme_key(indices, notes, std::greater<>{});
}

// Clamps a transpose so each listed note stays within 0..127: lowest key 10 and highest 120 allow
// -10..7, so +12 becomes 7. With no valid notes both bounds are 0, so any step becomes 0.
int32_t bounded_key_step(int32_t step, const std::vector<size_t>& indices, const std::vector<Note>& notes) {
  const int32_t lo = -int32_t{lowest_selected_key(indices, notes).value_or(0)};
  const int32_t hi = 127 - int32_t{highest_selected_key(indices, notes).value_or(127)};
  if (lo > hi) return 0;
  return std::clamp(step, lo, hi);
}

// The grabbed note follows beat b and key k; the others get the same offsets. An out-of-range
// grabbed index gives an empty NoteMove.
NoteMove note_move(const std::vector<Note>& notes, const std::vector<size_t>& moving, size_t grabbed, Beat b,
                   int32_t k) {
  if (grabbed >= notes.size()) return {};
  const Note& g = notes[grabbed];
  Beat earliest = g.start;
  for (size_t i : moving)
    if (i < notes.size()) earliest = std::min(earliest, notes[i].start);
  NoteMove m;
  // dt stops where the earliest note, the grabbed one included, reaches beat 0: earliest 0.5 and a
  // pull of -2 give -0.5.
  m.dt = std::max(b - g.start, -earliest);
  // The key difference is taken in 64 bits so the subtraction cannot overflow before the 0..127
  // bounds clamp it.
  const int64_t step = std::clamp<int64_t>(int64_t{k} - g.key, INT32_MIN, INT32_MAX);
  const int32_t lo = -int32_t{lowest_selected_key(moving, notes).value_or(0)};
  const int32_t hi = 127 - int32_t{highest_selected_key(moving, notes).value_or(0)};
  m.dk = lo > hi ? 0 : static_cast<int32_t>(std::clamp<int64_t>(step, lo, hi));
  return m;
}

// The end stays put while the start moves between 0 and `minimum` before the end: end 4, minimum
// 0.25 and b 4.1 give start 3.75, length 0.25. An end nearer 0 than `minimum` pins the start at 0.
std::pair<Beat, Beat> resized_start(Beat b, Beat note_end, Beat minimum) {
  const Beat start = std::min(std::max(b, 0.0), std::max(note_end - minimum, 0.0));
  return {start, note_end - start};
}

// Walks COMMANDS in order, taking at most the first matching chord of each; a command in the same
// group as the last one that acted is skipped, and commands needing notes wait for a selection.
std::vector<CommandId> take_roll_keys(FrameInput& input, bool has_selection) {
  std::vector<CommandId> out;
  uint8_t acted = 0;  // the group whose command acted
  for (const Command& c : COMMANDS) {
    if (c.scope != KeyScope::Roll || c.group == acted || (c.needs_notes && !has_selection)) continue;
    for (const KeyChord& chord : c.keys) {
      if (input.take_press(chord.key, [&](const Modifiers& m) { return chord_matches(chord, chord.key, m); })) {
        out.push_back(c.id);
        acted = c.group;
        break;
      }
    }
  }
  return out;
}

std::vector<size_t> badge_notes(const std::vector<size_t>& selection, std::optional<size_t> hovered,
                                std::optional<size_t> popup) {
  // A rectangle or Ctrl+A leaves the selection in list order: then only the two extras need
  // a place, and a selection of thousands is not sorted again every frame.
  std::vector<size_t> out = selection;
  if (!std::is_sorted(out.begin(), out.end())) std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  // Each extra goes in at its sorted place unless already present, so the list stays sorted and
  // free of duplicates.
  for (const std::optional<size_t> extra : {hovered, popup}) {
    if (!extra) continue;
    const auto at = std::lower_bound(out.begin(), out.end(), *extra);
    if (at == out.end() || *at != *extra) out.insert(at, *extra);
  }
  return out;
}

// A 12 px square 1 px past the note's end and 1.5 px below its row top; none once it would start
// past the region's right edge or end left of the grid.
std::optional<Rect> badge_square(const Note& note, const RollView& view) {
  const float x1 = view.x_of_beat(note.start + note.length);
  const float y = view.row_top(note.key);
  if (x1 + 1 > view.region.max_x || x1 + 13 < view.grid_left()) return std::nullopt;
  return Rect{x1 + 1, y + 1.5f, x1 + 13, y + 13.5f};
}

// A note under the pointer inside the grid wins; failing that, the previous hover lasts while the
// pointer is within 2 px of that note's badge.
std::optional<size_t> hovered_note(const std::vector<Note>& notes, const RollView& view,
                                   std::optional<Point> pointer, const NoteHoverState& previous) {
  if (pointer && inside(view.grid(), *pointer)) {
    if (auto hit = hit_note(notes, view, pointer->x, pointer->y)) return hit;
  }
  if (!pointer || !previous.hover_active || previous.hover_note >= notes.size()) return std::nullopt;
  const std::optional<Rect> badge = badge_square(notes[previous.hover_note], view);
  if (badge && inside(widened(*badge, 2), *pointer)) return previous.hover_note;
  return std::nullopt;
}

// Esc always closes; a press closes only outside both the popup and its badge, or when the pointer
// has no position.
bool popup_closes(bool escape, bool pressed, std::optional<Point> pointer, const Rect& popup, const Rect& badge) {
  if (escape) return true;
  if (!pressed) return false;
  return !pointer || (!inside(popup, *pointer) && !inside(badge, *pointer));
}

}  // namespace quivertane
