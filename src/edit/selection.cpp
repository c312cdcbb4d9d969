/*
 * Implements the clipboard and selection commands for a selected clip and the notes inside it.
 * Each change runs inside apply_edit for one undo step. Note commands work on
 * sorted_note_selection, which falls back to the focused note. Copy stores the focused note or the
 * whole clip. Paste places what the clipboard holds at the snapped playhead.
 */
#include "edit/selection.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "command_keys/command_keys.h"
#include "edit/command.h"
#include "edit/clip_ops.h"
#include "edit/undo.h"
#include "model/numeric.h"

namespace quivertane {

std::vector<size_t> sorted_note_selection(const AppState& app) {
  if (app.selected_notes.empty()) {
    // With no multi-selection the focused note stands alone as the selection.
    if (app.focused_note) return {*app.focused_note};
    return {};
  }
  std::vector<size_t> out = app.selected_notes;
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

namespace {

void duplicate_notes(AppState& app, const std::vector<size_t>& kept) {
  const size_t t = app.selection.track, c = app.selection.clip;
  // Called only from duplicate_selection, which has confirmed the clip exists and that each kept
  // index is a note.
  const std::vector<Note>& notes = *clip_at(app.project, t, c)->notes();
  std::vector<Note> copies;
  copies.reserve(kept.size());
  for (size_t i : kept) copies.push_back(notes[i]);
  // hi starts at 0, so the covered range always reaches back to beat 0 or lower.
  Beat lo = copies.front().start, hi = 0;
  for (const Note& n : copies) {
    lo = std::min(lo, n.start);
    hi = std::max(hi, n.start + n.length);
  }
  const Beat g = app.grid;
  // Rounded up to whole grid steps, at least one. Example: notes 1..2 and 3..3.5 with grid 1 give
  // 2.5, so offset 3 and copies at 4 and 6.
  const Beat offset = std::max(std::ceil((hi - lo) / g) * g, g);
  for (Note& n : copies) n.start += offset;
  apply_edit(app, [&] {
    const size_t first = append_notes(app, t, c, copies);
    app.selected_notes.clear();
    // The copies become the selection, with the last one focused.
    for (size_t i = 0; i < copies.size(); ++i) app.selected_notes.push_back(first + i);
    app.focused_note = first + copies.size() - 1;
  });
}

void duplicate_clip(AppState& app) {
  const size_t t = app.selection.track, c = app.selection.clip;
  apply_edit(app, [&] {
    std::vector<Clip>& clips = app.project.tracks[t].clips;
    Clip copy = clone_clip(clips[c]);
    // The copy starts where the original ends.
    copy.start += clip_span(clips[c], app.project.bpm, app.project.sample_rate);
    clips.push_back(std::move(copy));
    select_clip(app, t, clips.size() - 1);
  });
}

// The first track, the current one preferred, that takes this kind of clip.
std::optional<size_t> paste_target(const AppState& app, bool audio) {
  const auto& tracks = app.project.tracks;
  // The current track wins when it holds the same kind of content as the clip.
  if (app.current_track < tracks.size() && tracks[app.current_track].is_audio() == audio) return app.current_track;
  for (size_t i = 0; i < tracks.size(); ++i)
    if (tracks[i].is_audio() == audio) return i;
  return std::nullopt;
}

void paste_notes(AppState& app, const std::vector<Note>& pasted) {
  const Clip* clip = selected_clip(app);
  if (!clip || !clip->is_midi()) {
    app.status = "Select a MIDI clip to paste notes into.";
    return;
  }
  // The earliest pasted note lands at the snapped playhead measured from the clip's start, never
  // before the clip.
  const Beat p = std::max(snap_quarter(app.playhead - clip->start), 0.0);
  Beat lo = pasted.front().start;
  for (const Note& n : pasted) lo = std::min(lo, n.start);
  std::vector<Note> placed = pasted;
  // Relative spacing is kept: each note moves by the same amount.
  for (Note& n : placed) n.start = n.start - lo + p;
  apply_edit(app, [&] {
    const size_t first = append_notes(app, app.selection.track, app.selection.clip, placed);
    // Only the focus moves to the last pasted note; selected_notes is left as it was.
    app.focused_note = first + placed.size() - 1;
  });
  app.status = "Note pasted.";
}

void paste_clip(AppState& app, const Clip& pasted) {
  const auto target = paste_target(app, pasted.is_audio());
  if (!target) {
    app.status = "No compatible track to paste into.";
    return;
  }
  apply_edit(app, [&] {
    std::vector<Clip>& clips = app.project.tracks[*target].clips;
    Clip copy = clone_clip(pasted);
    // The clip goes to the snapped playhead, not below beat 0.
    copy.start = std::max(snap_quarter(app.playhead), 0.0);
    clips.push_back(std::move(copy));
    select_clip(app, *target, clips.size() - 1);
  });
  app.status = "Clip pasted at the playhead.";
}

}  // namespace

void duplicate_selection(AppState& app) {
  const Clip* clip = selected_clip(app);
  if (!clip) return;
  std::vector<size_t> kept;
  if (const auto* notes = clip->notes()) {
    kept = sorted_note_selection(app);
    // Out-of-range indices are dropped; if none remain, the whole clip is duplicated.
    std::erase_if(kept, [&](size_t i) { return i >= notes->size(); });
  }
  if (kept.empty())
    duplicate_clip(app);
  else
    duplicate_notes(app, kept);
}

void delete_selection(AppState& app) {
  if (!app.selection.has_clip) return;
  // Taken before the edit, so a focused note alone also counts as notes to delete.
  const std::vector<size_t> listed = sorted_note_selection(app);
  apply_edit(app, [&] {
    const size_t t = app.selection.track, c = app.selection.clip;
    if (!listed.empty()) {
      if (Clip* clip = clip_at(app.project, t, c); clip && clip->is_midi()) {
        std::vector<Note>& notes = *clip->notes();
        // Highest first, so every removal leaves the lower indices valid.
        for (auto it = listed.rbegin(); it != listed.rend(); ++it)
          if (*it < notes.size()) notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(*it));
      }
      clear_note_selection(app);
    } else {
      // A selection naming no clip deletes nothing but still clears the selection.
      if (clip_at(app.project, t, c)) {
        auto& clips = app.project.tracks[t].clips;
        clips.erase(clips.begin() + static_cast<std::ptrdiff_t>(c));
      }
      app.selection = Selection::none();
    }
  });
}

bool copy_selection(AppState& app) {
  if (!app.selection.has_clip) {
    app.status = "Nothing selected to copy.";
    return false;
  }
  const Clip* clip = selected_clip(app);
  // A selection flag whose clip is gone copies nothing and leaves the status alone.
  if (!clip) return false;
  const auto* notes = clip->notes();
  // A focused note takes precedence; other selected notes are not copied.
  if (app.focused_note && notes && *app.focused_note < notes->size()) {
    app.clipboard = ClipboardNotes{{(*notes)[*app.focused_note]}};
    app.status = "Note copied.";
  } else {
    app.clipboard = ClipboardClip{clone_clip(*clip)};
    app.status = with_keys("Clip copied. Move the playhead and press {}.", {CommandId::Paste});
  }
  return true;
}

void cut_selection(AppState& app) {
  if (!copy_selection(app)) return;
  // Narrow the selection to what went to the clipboard, so the delete removes exactly that:
  // the focused note alone, or the whole clip (even when other notes were selected).
  if (std::holds_alternative<ClipboardNotes>(app.clipboard)) {
    app.selected_notes = {*app.focused_note};
  } else {
    clear_note_selection(app);
  }
  delete_selection(app);
  app.status = "Cut.";
}

void paste_clipboard(AppState& app) {
  // A notes clipboard holding no notes falls through to "Clipboard is empty".
  if (const auto* n = std::get_if<ClipboardNotes>(&app.clipboard); n && !n->notes.empty()) {
    paste_notes(app, n->notes);
  } else if (const auto* c = std::get_if<ClipboardClip>(&app.clipboard)) {
    paste_clip(app, c->clip);
  } else {
    app.status = "Clipboard is empty.";
  }
}

}  // namespace quivertane
