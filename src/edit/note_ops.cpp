/*
 * Edits the notes of one MIDI clip for the piano roll. Each command finds the notes through
 * clip_notes and drops indices that are no notes. Discrete commands run inside apply_edit, which
 * gives them their undo step. Drag frames (move, resize, span) change the project directly and
 * only grow and publish, relying on the open gesture begun by begin_note_drag for their single
 * snapshot. Every drag frame is expected to be preceded by note_drag_current, which closes a drag
 * that no longer matches its clip.
 */
#include "edit/note_ops.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "edit/command.h"
#include "edit/clip_ops.h"
#include "edit/undo.h"

namespace quivertane {
namespace {

// Applies `f` to every listed note of the clip.
template <class F>
void for_listed(std::vector<Note>& notes, const std::vector<size_t>& indices, F f) {
  // An index at or past the end is skipped instead of failing, so stale selections are harmless
  // here.
  for (size_t i : indices)
    if (i < notes.size()) f(notes[i]);
}

bool any_listed(const std::vector<Note>* notes, const std::vector<size_t>& indices) {
  // A missing or audio clip counts as having no listed note.
  if (!notes) return false;
  return std::any_of(indices.begin(), indices.end(), [&](size_t i) { return i < notes->size(); });
}

// The end of every note edit: grow the clip to whole bars, publish.
void grow_and_publish(AppState& app, size_t track, size_t clip) {
  fit_clip_to_notes(app.project.tracks, track, clip);
  publish_project(app);
}

// Snapshot, `f` on every listed note, grow, publish; nothing when no index is a note.
template <class F>
void edit_listed(AppState& app, size_t track, size_t clip, const std::vector<size_t>& indices, F f) {
  // Checked before apply_edit, so a list with no real note makes no undo step.
  if (!any_listed(clip_notes(app, track, clip), indices)) return;
  apply_edit(app, [&] {
    // The notes are looked up again inside the edit rather than through the checked pointer.
    for_listed(*clip_notes(app, track, clip), indices, f);
    fit_clip_to_notes(app.project.tracks, track, clip);
  });
}

}  // namespace

std::vector<Note>* clip_notes(AppState& app, size_t track, size_t clip) {
  Clip* c = clip_at(app.project, track, clip);
  return c ? c->notes() : nullptr;
}

std::optional<size_t> add_note(AppState& app, size_t track, size_t clip, Note note) {
  if (!clip_notes(app, track, clip)) return std::nullopt;
  // The lambda's result comes back through apply_edit: append_notes gives the index of the one
  // appended note, which becomes the sole selection and the focus.
  return apply_edit(app, [&] {
    const size_t index = append_notes(app, track, clip, {&note, 1});
    app.selected_notes = {index};
    app.focused_note = index;
    return index;
  });
}

namespace {

// The clip a note drag works on, when the open gesture is one.
std::optional<std::pair<size_t, size_t>> note_drag_clip(const GestureDrag& drag) {
  // Only these three drag kinds name a clip; any other gesture gives none.
  if (const auto* d = std::get_if<NoteMoveDrag>(&drag)) return std::pair{d->track_index, d->clip_index};
  if (const auto* d = std::get_if<NoteEndDrag>(&drag)) return std::pair{d->track_index, d->clip_index};
  if (const auto* d = std::get_if<NoteStartDrag>(&drag)) return std::pair{d->track_index, d->clip_index};
  return std::nullopt;
}

}  // namespace

void begin_note_drag(AppState& app, GestureDrag drag, GestureUndo undo) {
  // Other drag kinds are ignored, so no gesture is opened for them.
  if (note_drag_clip(drag)) begin_gesture(app, std::move(drag), undo);
}

bool note_drag_current(AppState& app, size_t track, size_t clip) {
  const auto on = note_drag_clip(app.gesture.drag);
  // An abandoned gesture returns false without being abandoned a second time.
  if (!on || app.gesture.abandoned) return false;
  if (*on == std::pair{track, clip} && open_gesture_current(app)) return true;
  // A drag on another clip, or one open_gesture_current rejects, is abandoned here so later frames
  // stop editing.
  end_note_drag(app);
  return false;
}

void end_note_drag(AppState& app) {
  // Leaves gestures that are not note drags open.
  if (note_drag_clip(app.gesture.drag)) abandon_gesture(app);
}

void move_notes(AppState& app, size_t track, size_t clip, const std::vector<size_t>& notes, Beat dt, int32_t dk) {
  std::vector<Note>* n = clip_notes(app, track, clip);
  if (!n) return;
  // With no movement the notes are left as they are, but the clip is still grown and published.
  if (dt != 0 || dk != 0) {
    for_listed(*n, notes, [&](Note& x) {
      x.start = std::max(x.start + dt, 0.0);
      // Keys clamp to 0..255 before the narrowing cast; key 250 moved by +10 becomes 255, and
      // start 1 moved by -3 becomes 0.
      x.key = static_cast<uint8_t>(std::clamp(int32_t{x.key} + dk, 0, 255));
    });
  }
  grow_and_publish(app, track, clip);
}

void resize_note_ends(AppState& app, size_t track, size_t clip, const std::vector<size_t>& notes, size_t grabbed,
                      Beat length, Beat minimum) {
  std::vector<Note>* n = clip_notes(app, track, clip);
  if (!n || grabbed >= n->size()) return;
  // Every listed note gets the grabbed note's change. Example: grabbed 1 beat dragged to 1.5 gives
  // diff 0.5, so a 0.25-beat note becomes 0.75, unless `minimum` is larger.
  const Beat diff = length - (*n)[grabbed].length;
  for_listed(*n, notes, [&](Note& x) { x.length = std::max(x.length + diff, minimum); });
  grow_and_publish(app, track, clip);
}

void set_note_span(AppState& app, size_t track, size_t clip, size_t note, Beat start, Beat length) {
  std::vector<Note>* n = clip_notes(app, track, clip);
  // Start and length are written as given, without clamping.
  if (!n || note >= n->size()) return;
  (*n)[note].start = start;
  (*n)[note].length = length;
  grow_and_publish(app, track, clip);
}

void delete_notes(AppState& app, size_t track, size_t clip, std::vector<size_t> notes) {
  // No fit_clip_to_notes follows, so the clip keeps its length after deletion.
  if (!any_listed(clip_notes(app, track, clip), notes)) return;
  apply_edit(app, [&] {
    std::vector<Note>& n = *clip_notes(app, track, clip);
    std::sort(notes.begin(), notes.end());
    // Sorting and removing repeats lets each note go once; {3, 1, 3} becomes {1, 3}.
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    // Erasing from the highest index down keeps the lower indices pointing at the same notes.
    for (auto it = notes.rbegin(); it != notes.rend(); ++it)
      if (*it < n.size()) n.erase(n.begin() + static_cast<std::ptrdiff_t>(*it));
  });
}

void quantize_notes(AppState& app, size_t track, size_t clip, const std::vector<size_t>& notes, Beat grid) {
  // Example: grid 0.25 and start 0.6 give round(2.4) = 2, so the start becomes 0.5.
  edit_listed(app, track, clip, notes,
              [&](Note& x) { x.start = std::max(std::round(x.start / grid) * grid, 0.0); });
}

bool transpose_notes(AppState& app, size_t track, size_t clip, const std::vector<size_t>& notes, int32_t d) {
  // This earlier check lets the caller learn that nothing happened; edit_listed repeats it.
  if (d == 0 || !any_listed(clip_notes(app, track, clip), notes)) return false;
  edit_listed(app, track, clip, notes,
              [&](Note& x) { x.key = static_cast<uint8_t>(std::clamp(int32_t{x.key} + d, 0, 255)); });
  return true;
}

void change_note_lengths(AppState& app, size_t track, size_t clip, const std::vector<size_t>& notes, Beat delta,
                         Beat minimum) {
  edit_listed(app, track, clip, notes, [&](Note& x) { x.length = std::max(x.length + delta, minimum); });
}

void shift_notes_later(AppState& app, size_t track, size_t clip, const std::vector<size_t>& notes, Beat delta) {
  // Only an empty list or a missing clip stops it; unlike edit_listed, listed indices that are all
  // out of range still go through apply_edit.
  if (notes.empty() || !clip_notes(app, track, clip)) return;
  apply_edit(app, [&] {
    for_listed(*clip_notes(app, track, clip), notes, [&](Note& x) { x.start = std::max(x.start + delta, 0.0); });
    fit_clip_to_notes(app.project.tracks, track, clip);
  });
}

void shift_notes_earlier(AppState& app, size_t track, size_t clip, const std::vector<size_t>& notes, Beat delta) {
  // Implemented as a later shift by the negated delta, so the same floor at beat 0 applies.
  shift_notes_later(app, track, clip, notes, -delta);
}

void set_note_velocities(AppState& app, GuiContext& ctx, size_t track, size_t clip, size_t note,
                         const std::vector<size_t>& notes, float velocity) {
  if (!any_listed(clip_notes(app, track, clip), notes)) return;
  // The VelocityPress key ties the undo step to this field's pointer press; lengths do not change,
  // so the clip is not grown.
  control_gesture(app, ctx, VelocityPress{track, clip, note}, [&] {
    for_listed(*clip_notes(app, track, clip), notes, [&](Note& x) { x.velocity = velocity; });
    publish_project(app);
  });
}

void resize_focused_note(AppState& app) {
  if (!app.selection.has_clip || !app.focused_note) return;
  const size_t t = app.selection.track, c = app.selection.clip;
  // Checked before the snapshot: a stale focus takes none.
  const std::vector<Note>* n = clip_notes(app, t, c);
  if (!n || *app.focused_note >= n->size()) return;
  // The focus was checked against the notes above, so indexing inside the edit is within range.
  apply_edit(app, [&] {
    (*clip_notes(app, t, c))[*app.focused_note].length = app.pen_length;
    fit_clip_to_notes(app.project.tracks, t, c);
  });
}

void set_selected_clip_length(AppState& app, GuiContext& ctx, Beat length) {
  const Clip* c = selected_clip(app);
  if (!c || !c->is_midi()) return;
  const size_t t = app.selection.track, k = app.selection.clip;
  control_gesture(app, ctx, ClipLengthPress{t, k}, [&] {
    // The length is taken as given; the clip is not fitted to its notes afterwards.
    app.project.tracks[t].clips[k].length = length;
    publish_project(app);
  });
}

}  // namespace quivertane
