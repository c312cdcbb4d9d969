/*
 * Builds and looks up the song records. The constructors fill the fields each kind of clip or
 * track needs. clip_span measures a clip in beats, and the indexed lookups return null instead of
 * indexing out of range.
 */
#include "model/project.h"

namespace quivertane {

Track new_track(std::string name, InstrumentId instrument, size_t tracks_before) {
  Track t;
  t.name = std::move(name);
  t.instrument = instrument;
  // Colours cycle through eight slots: a track with 9 tracks before it gets 9 & 7 = 1.
  t.color_index = static_cast<uint64_t>(tracks_before) & 7u;
  return t;
}

Beat clip_span(const Clip& clip, double bpm, float sample_rate) {
  if (const AudioBuffer* b = clip.audio()) {
    // A null buffer counts as zero samples. For example, 88200 samples at 44100 Hz and 120 bpm
    // give 2 s x 2 beats per second = 4 beats.
    const double n = *b ? static_cast<double>((*b)->size()) : 0.0;
    return n / static_cast<double>(sample_rate) * bpm / 60.0;
  }
  return clip.length;
}

Clip make_midi_clip(std::string name, Beat start, Beat length, std::vector<Note> notes) {
  Clip c;
  c.name = std::move(name);
  c.content = MidiContent{std::move(notes)};
  c.start = start;
  c.length = length;
  return c;
}

Clip make_audio_clip(std::string name, Beat start, AudioBuffer buffer) {
  Clip c;
  c.name = std::move(name);
  c.content = AudioContent{std::move(buffer)};
  c.start = start;
  // An audio clip's length field stays 0, because clip_span derives its beats from the buffer, the
  // tempo and the rate.
  c.length = 0;
  return c;
}

Track* track_at(Project& p, size_t track) { return track < p.tracks.size() ? &p.tracks[track] : nullptr; }
const Track* track_at(const Project& p, size_t track) {
  return track < p.tracks.size() ? &p.tracks[track] : nullptr;
}
Clip* clip_at(Project& p, size_t track, size_t clip) {
  Track* t = track_at(p, track);
  // The track is checked first, so a bad track index gives null without touching any clip list.
  return t && clip < t->clips.size() ? &t->clips[clip] : nullptr;
}
const Clip* clip_at(const Project& p, size_t track, size_t clip) {
  const Track* t = track_at(p, track);
  return t && clip < t->clips.size() ? &t->clips[clip] : nullptr;
}

}  // namespace quivertane
