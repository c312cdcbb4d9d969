#pragma once
// Edit commands on clips, notes and tracks. Each checks first and changes nothing
// when it refuses; otherwise it pushes one undo snapshot, edits, publishes and sets the status.
// Commands that return a result leave the status line to their caller. GUI thread only.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "edit/command.h"
#include "state/app_state.h"
#include "model/result.h"

namespace quivertane {

inline constexpr const char* NO_SUCH_CLIP = "no such clip";
inline constexpr const char* NOT_INSIDE_CLIP = "the playhead is not inside the clip";
inline constexpr const char* NO_SUCH_TRACK = "no such track";
inline constexpr const char* NOT_MIDI_CLIP = "not a MIDI clip";
inline constexpr const char* NOT_INSTRUMENT_TRACK = "track is not an instrument track";

// The clip the selection names, or null when there is no selection or it is stale.
Clip* selected_clip(AppState& app);
const Clip* selected_clip(const AppState& app);

// Cuts a clip value in two at clip-relative beat `a`; none when `a` is not inside it.
std::optional<std::pair<Clip, Clip>> divide_clip(const Clip& clip, Beat a, double bpm, float sample_rate);

// Cuts note `note` of a MIDI clip at clip-relative beat `b` (the right piece is appended);
// false when `b` is not more than 0.01 beat inside the note.
bool split_note_at(AppState& app, size_t track, size_t clip, size_t note, Beat b);

// Splits a clip at absolute beat `b` (MIDI clips snap to the quarter beat); the left part
// keeps the index and is selected, the right part is appended. Returns the right part's index.
Result<size_t> split_clip_at(AppState& app, size_t track, size_t clip, Beat b);

// Keeps the part after (`keep_right`) or before absolute beat `b` in the clip's place and selects it.
Status trim_clip_at(AppState& app, size_t track, size_t clip, Beat b, bool keep_right);

// Cuts the focused note at the playhead, else the selected clip.
void split_at_playhead(AppState& app);
// Keeps the part of the selected clip before the playhead.
void trim_end_to_playhead(AppState& app);
// Keeps the part of the selected clip after the playhead.
void trim_start_to_playhead(AppState& app);

// Grows a MIDI clip, in whole bars, to cover all its notes; never shrinks. No undo, no publish.
void fit_clip_to_notes(std::vector<Track>& tracks, size_t track, size_t clip);

// Appends `notes`, in order, after a MIDI clip's own and grows the clip as fit_clip_to_notes
// does; returns the index of the first appended note. The one append of every note command
// (which checks the clip first and owns the undo step, the selection and the publish).
size_t append_notes(AppState& app, size_t track, size_t clip, std::span<const Note> notes);

// Multiplies the selected MIDI clip's note times and length by `factor` (length at least 0.25).
void scale_clip_time(AppState& app, double factor);

// Normalizes the selected audio clip to a 0.97 peak, or reverses it, into a new buffer.
void normalize_or_reverse_audio(AppState& app, bool reverse);

// The piano roll's top key for a clip's notes: their mean key (rounded down) + 9; none without notes.
std::optional<int32_t> roll_top_key_for(const std::vector<Note>& notes);

// Selects a clip (stored even when the indices name none) and opens the piano roll on its notes.
void select_clip(AppState& app, size_t track, size_t clip);

// Appends a track for catalogue instrument `id` and makes it current; ids past the catalogue are ignored.
void add_track_with_instrument(AppState& app, InstrumentId id);

// Inserts a track for catalogue instrument `id` at `index` (at most the end) holding one empty
// 4-beat clip "Clip" at `start`, and selects that clip; ids past the catalogue are ignored.
void insert_instrument_track(AppState& app, size_t index, InstrumentId id, Beat start);

// An import: a new audio track `name` after the last, holding one clip `name` of `samples` at
// `start`, made current (the clip selection stays), as one undo step; status "Imported {name}".
// When memory runs out nothing changes and the error is OUT_OF_MEMORY_TEXT.
Status add_audio_track(AppState& app, const std::string& name, Beat start, AudioSamples samples);

// Removes track `index` as one undoable edit and repairs the references into the tracks; false
// (nothing changed) when there is no such track. A count-in records onto the current track
// when it ends, so deleting that track or one before it ends the count-in. The status becomes
// "Track deleted (Ctrl+Z to undo)", or keeps its text for StatusLine::Keep (the header's ×).
bool remove_track(AppState& app, size_t index, StatusLine status = StatusLine::Set);

// An existing track that plays a built-in instrument (NO_SUCH_TRACK, NOT_INSTRUMENT_TRACK).
Status check_instrument_track(const AppState& app, size_t track);

// An existing clip holding MIDI notes (NO_SUCH_CLIP, NOT_MIDI_CLIP).
Status check_midi_clip(const AppState& app, size_t track, size_t clip);

// Appends an empty MIDI clip to an instrument track and selects it; returns its index.
Result<size_t> add_midi_clip(AppState& app, size_t track, std::string name, Beat start, Beat length);
// The timeline's form (a double-click, the pen): a clip named "Clip"; false when refused.
inline bool create_clip(AppState& app, size_t track, Beat start, Beat length) {
  return add_midi_clip(app, track, "Clip", start, length).ok();
}

// Appends `notes`, in order, after a MIDI clip's own and grows the clip to whole bars to cover
// them (never shorter); the selection stays. Returns how many were added.
Result<size_t> add_notes(AppState& app, size_t track, size_t clip, const std::vector<Note>& notes);

// Removes one clip (later clips of its track move down) and repairs the references.
Status delete_clip(AppState& app, size_t track, size_t clip);

}  // namespace quivertane
