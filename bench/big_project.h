/*
 * Builds the same large song on every call, returned by value, so each caller gets its own copy to
 * change or time.
 */
#pragma once
// The large song the benchmarks share.
#include "model/project.h"

namespace quivertane {

// 100,000 notes (10 tracks x 10 clips x 1,000), 10,000 volume points (1,000 per track)
// and 100 one-second audio clips, at 44.1 kHz.
inline Project big_project() {
  Project p;
  p.bpm = 120;
  p.sample_rate = 44100;
  for (size_t t = 0; t < 10; ++t) {
    Track track = new_track("Track", static_cast<InstrumentId>(t), t);
    for (size_t c = 0; c < 10; ++c) {
      std::vector<Note> notes(1000);
      // Notes start a quarter beat apart, so note 999 starts at beat 249.75, inside its 256-beat
      // clip; keys cycle 36 to 95.
      for (size_t n = 0; n < notes.size(); ++n)
        notes[n] = {0.25 * static_cast<double>(n), 0.2, 0.8f, static_cast<uint8_t>(36 + n % 60)};
      track.clips.push_back(make_midi_clip("Clip", 256.0 * static_cast<double>(c), 256, std::move(notes)));
    }
    AutomationLane lane{"volume", {}};
    for (size_t i = 0; i < 1000; ++i) lane.points.push_back({static_cast<double>(i), 0.5f});
    track.automation_lanes.push_back(std::move(lane));
    p.tracks.push_back(std::move(track));
  }
  Track audio = new_track("Audio", AUDIO_TRACK, p.tracks.size());
  // Clips start two beats apart, one second at 120 bpm, and each holds 44,100 samples, so the
  // takes follow each other without gaps.
  for (size_t c = 0; c < 100; ++c)
    audio.clips.push_back(make_audio_clip("Take", 2.0 * static_cast<double>(c), make_audio_buffer(AudioSamples(44100, 0.1f))));
  p.tracks.push_back(std::move(audio));
  return p;
}

}  // namespace quivertane
