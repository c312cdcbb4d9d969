#pragma once
// Note commands of the piano roll and its header, on one MIDI clip given by track and clip
// index. Each checks the clip and the note indices first (indices that are no notes are
// skipped) and changes nothing when there is nothing to do; a change ends with the clip
// grown to whole bars where notes can have grown, and a publish. GUI thread only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "state/app_state.h"
#include "edit/gesture.h"
#include "platform/gui_context.h"

namespace quivertane {

// The notes of a MIDI clip, null when the clip is missing or holds audio.
std::vector<Note>* clip_notes(AppState& app, size_t track, size_t clip);

// Snapshot, append the note, select it alone, grow, publish; its index, none without a MIDI clip.
std::optional<size_t> add_note(AppState& app, size_t track, size_t clip, Note note);

// Begins a note drag: `drag` is a NoteMoveDrag, NoteEndDrag or NoteStartDrag; its one undo
// snapshot now, or `undo` Taken when the pen's new note took it.
void begin_note_drag(AppState& app, GestureDrag drag, GestureUndo undo);
// Whether the open gesture is a note drag that may still edit clip (track, clip); a drag whose
// project something else changed, or that began on another clip, ends here, untouched.
bool note_drag_current(AppState& app, size_t track, size_t clip);
// The pointer let go, or the roll closed: the note drag ends.
void end_note_drag(AppState& app);

// One frame of a drag (no snapshot): moves the notes by dt beats (none before 0) and dk keys.
void move_notes(AppState& app, size_t track, size_t clip, const std::vector<size_t>& notes, Beat dt, int32_t dk);
// One frame of a drag: every listed note changes length by the same amount as `grabbed`,
// which gets `length`; none shorter than `minimum`.
void resize_note_ends(AppState& app, size_t track, size_t clip, const std::vector<size_t>& notes, size_t grabbed,
                      Beat length, Beat minimum);
// One frame of a drag: the note's start and length (its end kept by the caller).
void set_note_span(AppState& app, size_t track, size_t clip, size_t note, Beat start, Beat length);

// Snapshot and delete the listed notes (sorted, once each, highest first); the clip keeps its length.
void delete_notes(AppState& app, size_t track, size_t clip, std::vector<size_t> notes);

// Snapshot, then every listed note's start to the nearest multiple of `grid` (not below 0).
void quantize_notes(AppState& app, size_t track, size_t clip, const std::vector<size_t>& notes, Beat grid);
// Snapshot and transpose the listed notes by `d` keys, which the caller bounded to 0..127;
// false (no snapshot) when `d` is 0 or no index is a note.
bool transpose_notes(AppState& app, size_t track, size_t clip, const std::vector<size_t>& notes, int32_t d);
// Snapshot, then every listed note's length + delta, not below `minimum`.
void change_note_lengths(AppState& app, size_t track, size_t clip, const std::vector<size_t>& notes, Beat delta,
                         Beat minimum);
// Snapshot and move the listed notes later (earlier) by `delta`, none before 0; nothing for no notes.
void shift_notes_later(AppState& app, size_t track, size_t clip, const std::vector<size_t>& notes, Beat delta);
void shift_notes_earlier(AppState& app, size_t track, size_t clip, const std::vector<size_t>& notes, Beat delta);

// The velocity field of note `note`: the listed notes take `velocity` (the clip keeps its
// length), one undo step per pointer press on the field. Nothing when no index is a note.
void set_note_velocities(AppState& app, GuiContext& ctx, size_t track, size_t clip, size_t note,
                         const std::vector<size_t>& notes, float velocity);

// The "Size" choice: the focused note of the selected MIDI clip takes `pen_length` and the
// clip grows to whole bars. Nothing (no snapshot) without such a note.
void resize_focused_note(AppState& app);

// The "Clip length" field: the selected MIDI clip's length, one undo step per pointer press.
// Nothing without a selected MIDI clip.
void set_selected_clip_length(AppState& app, GuiContext& ctx, Beat length);

}  // namespace quivertane
