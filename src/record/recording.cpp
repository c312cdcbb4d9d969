#include "record/recording.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "command_keys/command_keys.h"
#include "edit/transport_commands.h"
#include "state/app_state.h"
#include "edit/clip_ops.h"
#include "edit/recording_take.h"
#include "engine/live_notes.h"
#include "engine/transport.h"

namespace quivertane {
namespace {

constexpr const char* NEED_INSTRUMENT_TRACK = "Select an instrument track to record on.";

Beat bar_of(Beat beat) { return std::floor(beat / 4.0) * 4.0; }

bool instrument_track_current(const AppState& app) {
  const Track* t = track_at(app.project, app.current_track);
  return t && !t->is_audio();
}

bool engine_playing(EngineShared& engine) {
  std::lock_guard lock(engine.mutex);
  return engine.playing;
}

void stop_transport(AppState& app) {
  if (app.audio_output.engine && engine_playing(*app.audio_output.engine))
    toggle_playback(*app.audio_output.engine);
  app.playing = false;
}

// Takes the recording out of `record`, closes its held keys at the playhead and writes its
// notes into its clip; the transport is the caller's business.
void write_recording(AppState& app) {
  RecordRecording rec = std::move(std::get<RecordRecording>(app.record));
  app.record = RecordIdle{};
  for (const PendingNote& p : rec.pending)
    rec.notes.push_back({p.start, std::max(app.playhead - p.start, MIN_RECORDED_LENGTH), p.velocity, p.key});

  if (!recording_clip(app, rec)) {
    // Its clip is gone or no longer the one it made: writing anywhere else could overwrite
    // the user's work, so the notes are dropped (the snapshot taken at the start remains).
    app.status = "Nothing recorded.";
    return;
  }
  const Beat bar = bar_of(rec.start_beat);
  for (Note& n : rec.notes) {
    const Beat start = n.start - bar;
    n.start = start > 0.0 ? start : 0.0;  // a loop wrap may have moved the playhead back
  }
  write_take(app, rec.track, rec.clip, std::move(rec.notes));
}

void stop_recording(AppState& app) {
  write_recording(app);
  stop_transport(app);
}

}  // namespace

const Clip* recording_clip(const AppState& app, RecordRecording& rec) {
  const Beat bar = bar_of(rec.start_beat);
  auto unfilled = [&](size_t t, size_t c) -> const Clip* {
    const Clip* clip = clip_at(app.project, t, c);
    const std::vector<Note>* notes = clip ? clip->notes() : nullptr;
    if (!notes || !notes->empty() || clip->name != RECORDING_CLIP_NAME || clip->start != bar) return nullptr;
    return clip;
  };
  auto fits = [&](size_t t, size_t c) -> const Clip* {
    const Track* track = track_at(app.project, t);
    if (!track || track->name != rec.track_name || track->instrument != rec.instrument) return nullptr;
    return unfilled(t, c);
  };
  if (const Clip* clip = fits(rec.track, rec.clip)) {
    rec.track_count = app.project.tracks.size();
    return clip;
  }
  // Tracks or clips inserted or removed before it moved it: follow it if only one place fits.
  std::optional<std::pair<size_t, size_t>> found;
  for (size_t t = 0; t < app.project.tracks.size(); ++t)
    for (size_t c = 0; c < app.project.tracks[t].clips.size(); ++c) {
      if (!fits(t, c)) continue;
      if (found) return nullptr;
      found = {t, c};
    }
  if (found) {
    std::tie(rec.track, rec.clip) = *found;
    rec.track_count = app.project.tracks.size();
    return fits(rec.track, rec.clip);
  }
  // Its track took another instrument (and with it maybe the name), which keeps the track's
  // clips: with no track added or removed, the clip in its place is still this recording's.
  const Track* track = track_at(app.project, rec.track);
  if (app.project.tracks.size() != rec.track_count || !track || track->is_audio()) return nullptr;
  const Clip* clip = unfilled(rec.track, rec.clip);
  if (clip) std::tie(rec.track_name, rec.instrument) = std::pair{track->name, track->instrument};
  return clip;
}

void toggle_record(AppState& app) {
  if (cancel_count_in(app)) return;
  if (std::holds_alternative<RecordRecording>(app.record)) {
    stop_recording(app);
    return;
  }
  if (!instrument_track_current(app)) {
    app.status = NEED_INSTRUMENT_TRACK;
    return;
  }
  if (app.playing) stop_transport(app);
  const Beat start = app.playhead > 0.0 ? app.playhead : 0.0;  // NaN gives 0
  if (!app.count_in) {
    start_recording(app, start);
    return;
  }
  app.record = RecordCountIn{RecordClock::now(), start, 0};
}

void start_recording(AppState& app, Beat start) {
  // The count-in ends on whatever track is current then: it may be gone or hold audio.
  if (!instrument_track_current(app)) {
    app.record = RecordIdle{};
    app.status = NEED_INSTRUMENT_TRACK;
    return;
  }
  if (EngineShared* engine = app.audio_output.engine.get()) {
    seek_to_beats(*engine, start, app.project.bpm, app.project.sample_rate);
    // Play from here; a transport started during the count-in keeps playing.
    if (!engine_playing(*engine)) toggle_playback(*engine);
  }
  app.playing = true;
  const size_t track = app.current_track;
  // The recording's one undo step (its growth and its take take none), on the track checked above.
  const size_t clip = *add_midi_clip(app, track, RECORDING_CLIP_NAME, bar_of(start), 4.0);
  app.record = RecordRecording{{}, {}, start, track, clip, app.project.tracks[track].name,
                               app.project.tracks[track].instrument, app.project.tracks.size()};
  app.status =
      with_keys("Recording... play your notes. Press {} or {} to stop.", {CommandId::Record, CommandId::PlayPause});
}

void cancel_recording(AppState& app) { app.record = RecordIdle{}; }

void finish_recording(AppState& app) {
  if (std::holds_alternative<RecordRecording>(app.record))
    write_recording(app);
  else
    app.record = RecordIdle{};
}

void open_pending_note(AppState& app, uint8_t key, float velocity) {
  auto* rec = std::get_if<RecordRecording>(&app.record);
  if (!rec) return;
  (void)recording_clip(app, *rec);  // its track may have moved since the last frame
  if (rec->track != app.current_track) return;
  if (std::any_of(rec->pending.begin(), rec->pending.end(), [&](const PendingNote& p) { return p.key == key; }))
    return;
  rec->pending.push_back({app.playhead, key, velocity});
}

void close_pending_note(AppState& app, uint8_t key) {
  auto* rec = std::get_if<RecordRecording>(&app.record);
  if (!rec) return;
  const auto it = std::find_if(rec->pending.begin(), rec->pending.end(),
                               [&](const PendingNote& p) { return p.key == key; });
  if (it == rec->pending.end()) return;
  const PendingNote p = *it;
  rec->pending.erase(it);
  rec->notes.push_back({p.start, std::max(app.playhead - p.start, MIN_RECORDED_LENGTH), p.velocity, p.key});
}

bool update_recording_clip(AppState& app) {
  auto* rec = std::get_if<RecordRecording>(&app.record);
  if (!rec) return false;
  if (!recording_clip(app, *rec)) return false;  // never resize a clip that is not this recording's
  return set_recording_clip_length(app, rec->track, rec->clip, whole_bars(app.playhead - bar_of(rec->start_beat)));
}

double count_in_elapsed_beats(const AppState& app, RecordClock::time_point started,
                              RecordClock::time_point now) {
  const double seconds = now > started ? std::chrono::duration<double>(now - started).count() : 0.0;
  return seconds * app.project.bpm / 60.0;
}

bool run_count_in(AppState& app, RecordClock::time_point now) {
  auto* count_in = std::get_if<RecordCountIn>(&app.record);
  if (!count_in) return false;
  const double beats = count_in_elapsed_beats(app, count_in->started, now);
  const std::optional<InstrumentId> kit = instrument_by_name("808 Kit");
  // A late frame catches up on every click that is due, in order.
  while (count_in->clicks <= 2 && count_in->clicks <= beats) {
    const uint32_t c = count_in->clicks++;
    if (kit)
      preview_note_on(app.audio_output.engine, app.current_track, *kit, c == 0 ? 56 : 37,
                      app.project.sample_rate);
    app.status = "Count-in... " + std::to_string(3 - c);
  }
  if (beats >= COUNT_IN_BEATS) start_recording(app, count_in->start_beat);
  return true;
}

}  // namespace quivertane
