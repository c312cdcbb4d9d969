#pragma once
// A song of many small tracks, one clip each, for the checks that the work of a render, a
// mixdown or a frame grows with the track count and not with its square. Every other track
// plays one note of a one-bar MIDI clip (the instruments in turn), the rest one bar of audio
// (one shared buffer); at 100 bpm the song lasts 2.4 seconds before its tail.
#include <cmath>

#include "model/project.h"

namespace quivertane::test {

inline Project many_tracks(size_t count, float sample_rate = 44100.0f) {
  Project p;
  p.bpm = 100;
  p.sample_rate = sample_rate;
  const size_t bar = static_cast<size_t>(sample_rate * 2.4f);
  AudioSamples tone(bar);
  for (size_t i = 0; i < bar; ++i) tone[i] = 0.1f * std::sin(0.03f * static_cast<float>(i));
  const AudioBuffer shared = make_audio_buffer(std::move(tone));
  p.tracks.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    if (i % 2) {
      Track t = new_track("Audio", AUDIO_TRACK, i);
      t.clips.push_back(make_audio_clip("Take", 0, shared));
      p.tracks.push_back(std::move(t));
    } else {
      const auto instrument = static_cast<InstrumentId>(i / 2 % INSTRUMENT_COUNT);
      Track t = new_track("Track", instrument, i);
      t.clips.push_back(make_midi_clip("Clip", 0, 4, {{0.0, 1.0, 0.6f, static_cast<uint8_t>(48 + i % 24)}}));
      p.tracks.push_back(std::move(t));
    }
  }
  return p;
}

}  // namespace quivertane::test
