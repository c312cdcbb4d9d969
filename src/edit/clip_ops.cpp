/*
 * Clip, note and track edit commands over AppState. Cuts go through divide_clip, which builds two
 * new clips from a clip value. split_clip_at and trim_clip_at share divide_project_clip, then
 * replace or append clips inside one apply_edit step. The playhead commands wrap those with the
 * clip selection and the status text. Commands that add or remove run through apply_edit or
 * run_edit, and removals call repair_references so that the stored indices stay in range.
 */
#include "edit/clip_ops.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "command_keys/command_keys.h"
#include "edit/command.h"
#include "edit/transport_commands.h"
#include "edit/undo.h"
#include "model/numeric.h"

namespace quivertane {

Clip* selected_clip(AppState& app) {
  return app.selection.has_clip ? clip_at(app.project, app.selection.track, app.selection.clip) : nullptr;
}
const Clip* selected_clip(const AppState& app) {
  return app.selection.has_clip ? clip_at(app.project, app.selection.track, app.selection.clip) : nullptr;
}

namespace {

// A note crossing the cut is split into both pieces. A note wholly left goes left, and a note
// wholly right goes right, moved back by a. For example, with a 4, a note at 3 of length 2 becomes
// {3,1} on the left and {0,1} on the right. A note starting exactly at a goes right only.
std::optional<std::pair<Clip, Clip>> divide_midi(const Clip& clip, const std::vector<Note>& notes, Beat a) {
  // Written as "inside" so that a NaN cut is refused too.
  if (!(a > 0.001 && a < clip.length - 0.001)) return std::nullopt;
  std::vector<Note> left, right;
  for (const Note& n : notes) {
    const Beat s = n.start, e = n.start + n.length;
    if (a > s) left.push_back({s, std::min(e, a) - s, n.velocity, n.key});
    if (a < e) {
      const Beat from = std::max(s, a);
      right.push_back({from - a, e - from, n.velocity, n.key});
    }
  }
  // Both pieces keep the name; the right piece starts a beats later on the timeline.
  return std::pair{make_midi_clip(clip.name, clip.start, a, std::move(left)),
                   make_midi_clip(clip.name, clip.start + a, clip.length - a, std::move(right))};
}

std::optional<std::pair<Clip, Clip>> divide_audio(const Clip& clip, const AudioBuffer& buffer, Beat a, double bpm,
                                                  float rate) {
  if (!buffer || !(a > 0.001)) return std::nullopt;
  const size_t n = buffer->size();
  if (!(a < clip_span(clip, bpm, rate) - 0.001)) return std::nullopt;
  // Converts the cut from beats to a frame: seconds are 60·a/bpm, times the rate. For example, a 1
  // at 120 bpm and 48000 Hz gives frame 24000.
  const uint64_t f = saturating_cast<uint64_t>(round_half_away(60.0 * a / bpm * static_cast<double>(rate)));
  // Frame 0 or the end would leave one piece empty, so both are refused.
  if (f == 0 || f >= n) return std::nullopt;
  const auto cut = buffer->begin() + static_cast<std::ptrdiff_t>(f);
  // Each piece gets its own new buffer, copied from its range of samples.
  return std::pair{make_audio_clip(clip.name, clip.start, make_audio_buffer(AudioSamples(buffer->begin(), cut))),
                   make_audio_clip(clip.name, clip.start + a, make_audio_buffer(AudioSamples(cut, buffer->end())))};
}

// Steps shared by split and trim: find the clip, snap a MIDI cut, divide a copy.
Result<std::pair<Clip, Clip>> divide_project_clip(const AppState& app, size_t track, size_t clip, Beat b) {
  const Clip* c = clip_at(app.project, track, clip);
  if (!c) return Error{NO_SUCH_CLIP};
  // Only MIDI cuts snap, on the absolute beat, before it becomes clip-relative.
  if (c->is_midi()) b = snap_quarter(b);
  auto parts = divide_clip(*c, b - c->start, app.project.bpm, app.project.sample_rate);
  if (!parts) return Error{NOT_INSIDE_CLIP};
  return std::move(*parts);
}

// The playhead commands' common frame: a clip selection, then `act` or its error in `fail`.
template <class Act>
void on_selected_clip_at_playhead(AppState& app, const char* done, const char* fail, Act act) {
  if (!app.selection.has_clip) {
    app.status = "Select a clip first.";
    return;
  }
  const Status s = act(app.selection.track, app.selection.clip);
  // On failure the status is the fail prefix followed by the error text, e.g. "Cannot trim: the
  // playhead is not inside the clip".
  app.status = s ? std::string(done) : std::string(fail) + s.error();
}

}  // namespace

std::optional<std::pair<Clip, Clip>> divide_clip(const Clip& clip, Beat a, double bpm, float sample_rate) {
  // A clip with notes takes the MIDI path; any other goes the audio path with the project's tempo
  // and rate.
  if (const auto* notes = clip.notes()) return divide_midi(clip, *notes, a);
  return divide_audio(clip, *clip.audio(), a, bpm, sample_rate);
}

bool split_note_at(AppState& app, size_t track, size_t clip, size_t note, Beat b) {
  Clip* c = clip_at(app.project, track, clip);
  std::vector<Note>* notes = c ? c->notes() : nullptr;
  if (!notes || note >= notes->size()) return false;
  // Copied by value before the edit, because push_back may reallocate and move the note.
  const Note n = (*notes)[note];
  const Beat s = n.start, e = n.start + n.length;
  // A 0.01 margin at each end, so neither piece is shorter than 0.01 beat. For example, a note
  // from 1 to 3 cut at 2 becomes {1,1} plus an appended {2,1}.
  if (!(b > s + 0.01 && b < e - 0.01)) return false;
  apply_edit(app, [&] {  // the snapshot is a copy; `notes` still points into the live project
    (*notes)[note].length = b - s;
    notes->push_back({b, e - b, n.velocity, n.key});
  });
  return true;
}

Result<size_t> split_clip_at(AppState& app, size_t track, size_t clip, Beat b) {
  auto parts = divide_project_clip(app, track, clip, b);
  if (!parts) return Error{parts.error()};
  return apply_edit(app, [&] {
    std::vector<Clip>& clips = app.project.tracks[track].clips;
    // The left piece stays at the same index so no other clip's index moves; only the right piece
    // is new, at the end.
    clips[clip] = std::move(parts->first);
    clips.push_back(std::move(parts->second));
    select_clip(app, track, clip);
    return clips.size() - 1;
  });
}

Status trim_clip_at(AppState& app, size_t track, size_t clip, Beat b, bool keep_right) {
  auto parts = divide_project_clip(app, track, clip, b);
  if (!parts) return Error{parts.error()};
  apply_edit(app, [&] {
    app.project.tracks[track].clips[clip] = std::move(keep_right ? parts->second : parts->first);
    select_clip(app, track, clip);
  });
  return ok_status();
}

void split_at_playhead(AppState& app) {
  // A focused note under the playhead is cut first, using the playhead relative to the clip. If
  // that cut is refused, the clip split below runs with the absolute playhead.
  if (app.selection.has_clip && app.focused_note) {
    const size_t t = app.selection.track, c = app.selection.clip;
    if (const Clip* clip = clip_at(app.project, t, c);
        clip && split_note_at(app, t, c, *app.focused_note, app.playhead - clip->start)) {
      app.status = "Note cut at the playhead.";
      return;
    }
  }
  on_selected_clip_at_playhead(app, "Clip split at the playhead.", "Cannot split: ", [&](size_t t, size_t c) -> Status {
    auto r = split_clip_at(app, t, c, app.playhead);
    return r ? ok_status() : Status(Error{r.error()});
  });
}

void trim_end_to_playhead(AppState& app) {
  on_selected_clip_at_playhead(app, "Clip end trimmed to the playhead.", "Cannot trim: ",
                               [&](size_t t, size_t c) { return trim_clip_at(app, t, c, app.playhead, false); });
}

void trim_start_to_playhead(AppState& app) {
  on_selected_clip_at_playhead(app, "Clip start trimmed to the playhead.", "Cannot trim: ",
                               [&](size_t t, size_t c) { return trim_clip_at(app, t, c, app.playhead, true); });
}

void fit_clip_to_notes(std::vector<Track>& tracks, size_t track, size_t clip) {
  if (track >= tracks.size() || clip >= tracks[track].clips.size()) return;
  Clip& c = tracks[track].clips[clip];
  const std::vector<Note>* notes = c.notes();
  // A clip without a notes list, or with an empty one, keeps its length.
  if (!notes || notes->empty()) return;  // m = 0 never grows a clip
  Beat end = 0;
  for (const Note& n : *notes) end = std::max(end, n.start + n.length);
  // Rounds the latest note end up to a multiple of 4 beats. For example, an end of 5.5 gives
  // ceil(1.375)·4 = 8; a clip already longer keeps its length.
  c.length = std::max(c.length, std::ceil(0.25 * end) * 4.0);
}

size_t append_notes(AppState& app, size_t track, size_t clip, std::span<const Note> added) {
  // Dereferences notes() and indexes without checking; the clip must be an existing MIDI clip, as
  // check_midi_clip confirms in add_notes.
  std::vector<Note>& notes = *app.project.tracks[track].clips[clip].notes();
  const size_t first = notes.size();
  notes.insert(notes.end(), added.begin(), added.end());
  fit_clip_to_notes(app.project.tracks, track, clip);
  return first;
}

void scale_clip_time(AppState& app, double factor) {
  if (!app.selection.has_clip) return;
  Clip* c = selected_clip(app);
  if (!c || !c->is_midi()) {
    app.status = "Select a MIDI clip first.";
    return;
  }
  apply_edit(app, [&] {
    for (Note& n : *c->notes()) {
      n.start *= factor;
      n.length *= factor;
    }
    const Beat len = c->length * factor;
    // For example, factor 0.5 turns length 0.4 into 0.2, which is raised to 0.25. Notes are not
    // clamped.
    c->length = len >= 0.25 ? len : 0.25;  // also keeps a NaN factor from making a NaN length
  });
  // A factor of exactly 1 still reports a stretch.
  app.status = factor < 1 ? "Clip compressed." : "Clip stretched.";
}

void normalize_or_reverse_audio(AppState& app, bool reverse) {
  if (!app.selection.has_clip) return;
  const Clip* c = selected_clip(app);
  if (!c || !c->is_audio()) {
    app.status = "Select an audio clip first.";
    return;
  }
  const AudioBuffer& old = *c->audio();
  // The samples are copied outside the edit; a clip with no buffer gives an empty copy, which both
  // branches leave empty.
  AudioSamples samples = old ? *old : AudioSamples{};
  if (reverse) {
    std::reverse(samples.begin(), samples.end());
  } else {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));  // NaN never compares greater
    // A peak of 1e-6 or less is treated as silence and left at its level. Otherwise the gain
    // brings the peak to 0.97; for example, a peak of 0.5 gives a gain of 1.94.
    if (peak > 0.000001f) {
      const float gain = 0.97f / peak;
      for (float& s : samples) s *= gain;
    }
  }
  apply_edit(app, [&] {
    // The clip is looked up again for a writable reference, and its buffer is replaced by a new
    // one holding the edited samples.
    std::get<AudioContent>(selected_clip(app)->content).buffer = make_audio_buffer(std::move(samples));
  });
  app.status = reverse ? "Audio reversed." : "Audio normalized.";
}

std::optional<int32_t> roll_top_key_for(const std::vector<Note>& notes) {
  if (notes.empty()) return std::nullopt;
  int64_t sum = 0;  // 64 bits: no count of notes can overflow it
  for (const Note& n : notes) sum += n.key;
  // Integer division of the key sum by the count. For example, keys 60, 62 and 65 give 187/3 = 62,
  // and the top key is 71.
  return static_cast<int32_t>(sum / static_cast<int64_t>(notes.size())) + 9;
}

void select_clip(AppState& app, size_t track, size_t clip) {
  app.current_track = track;
  app.selection = Selection::clip_at(track, clip);
  clear_note_selection(app);
  // Scroll always resets; the top key moves only for a clip with notes, and otherwise keeps its
  // old value.
  app.roll_scroll = 0;
  const Clip* c = clip_at(app.project, track, clip);
  if (const std::vector<Note>* notes = c ? c->notes() : nullptr)
    if (const auto top = roll_top_key_for(*notes)) app.roll_top_key = *top;
}

namespace {

// A new track for catalogue instrument `id` at index min(`at`, track count), with the colour
// of the track count before it; the caller has taken the snapshot. Returns its index.
size_t insert_new_track(AppState& app, size_t at, InstrumentId id) {
  std::vector<Track>& tracks = app.project.tracks;
  // An index past the end is clamped, so the track is appended. The colour argument is the count
  // taken before the insert.
  const size_t index = std::min(at, tracks.size());
  tracks.insert(tracks.begin() + static_cast<std::ptrdiff_t>(index),
                new_track(std::string(instrument_name(id)), id, tracks.size()));
  return index;
}

}  // namespace

void add_track_with_instrument(AppState& app, InstrumentId id) {
  if (id >= INSTRUMENT_COUNT) return;
  apply_edit(app, [&] {
    app.current_track = insert_new_track(app, app.project.tracks.size(), id);
    app.selection = Selection::none();
    clear_note_selection(app);
  });
  app.status = "Added track: " + std::string(instrument_name(id)) + ". Double-click its lane to create a clip.";
}

void insert_instrument_track(AppState& app, size_t index, InstrumentId id, Beat start) {
  if (id >= INSTRUMENT_COUNT) return;
  apply_edit(app, [&] {
    const size_t at = insert_new_track(app, index, id);
    // The new track holds only this clip, so it is clip 0.
    app.project.tracks[at].clips.push_back(make_midi_clip("Clip", start, 4));
    select_clip(app, at, 0);
  });
  app.status = "New track: " + std::string(instrument_name(id));
}

Status add_audio_track(AppState& app, const std::string& name, Beat start, AudioSamples samples) {
  const Status added = catch_out_of_memory([&]() -> Status {
    // The track and its buffer are built before apply_edit, so no undo snapshot is taken unless
    // they were built.
    Track track = new_track(name, AUDIO_TRACK, app.project.tracks.size());
    track.clips.push_back(make_audio_clip(name, start, make_audio_buffer(std::move(samples))));
    apply_edit(app, [&] {
      app.project.tracks.push_back(std::move(track));  // leaves the list as it was when it fails
      app.current_track = app.project.tracks.size() - 1;
    });
    return ok_status();
  });
  if (added) app.status = "Imported " + name;
  return added;
}

bool remove_track(AppState& app, size_t index, StatusLine status) {
  if (index >= app.project.tracks.size()) return false;
  // Once that track is gone, or another has moved into its place, the count-in must not go on
  // to record there.
  if (index <= app.current_track) cancel_count_in(app);
  apply_edit(app, [&] {
    app.project.tracks.erase(app.project.tracks.begin() + static_cast<std::ptrdiff_t>(index));
    repair_references(app);
  });
  if (status == StatusLine::Set) app.status = with_keys("Track deleted ({} to undo)", {CommandId::Undo});
  return true;
}

Status check_instrument_track(const AppState& app, size_t track) {
  const Track* t = track_at(app.project, track);
  if (!t) return Error{NO_SUCH_TRACK};
  if (t->is_audio()) return Error{NOT_INSTRUMENT_TRACK};
  return ok_status();
}

Status check_midi_clip(const AppState& app, size_t track, size_t clip) {
  const Clip* c = clip_at(app.project, track, clip);
  if (!c) return Error{NO_SUCH_CLIP};
  if (!c->is_midi()) return Error{NOT_MIDI_CLIP};
  return ok_status();
}

Result<size_t> add_midi_clip(AppState& app, size_t track, std::string name, Beat start, Beat length) {
  // A failed check returns its error before any snapshot. The appended clip is last, so its index
  // is size minus one.
  return run_edit(app, check_instrument_track(app, track), [&] {
    std::vector<Clip>& clips = app.project.tracks[track].clips;
    clips.push_back(make_midi_clip(std::move(name), start, length));
    select_clip(app, track, clips.size() - 1);
    return clips.size() - 1;
  });
}

Result<size_t> add_notes(AppState& app, size_t track, size_t clip, const std::vector<Note>& added) {
  return run_edit(app, check_midi_clip(app, track, clip), [&] {
    append_notes(app, track, clip, added);
    // Returns the count added, not the first index that append_notes gives back.
    return added.size();
  });
}

Status delete_clip(AppState& app, size_t track, size_t clip) {
  // The existence check is built inline, with no check function of its own.
  const Status check = clip_at(app.project, track, clip) ? ok_status() : Status(Error{NO_SUCH_CLIP});
  return run_edit(app, check, [&] {
    std::vector<Clip>& clips = app.project.tracks[track].clips;
    clips.erase(clips.begin() + static_cast<std::ptrdiff_t>(clip));
    // Erasing moves later clips down one index; repair_references clears a selection that names no
    // clip now.
    repair_references(app);
  });
}

}  // namespace quivertane
