#pragma once
// A song of one long clip, for the checks that a block's work follows the notes playing in it
// and not the song's size.
#include <cstdint>
#include <vector>

#include "model/project.h"

namespace quivertane::test {

// One organ track at 120 BPM whose one clip holds `count` notes of `length` beats, evenly
// spread from beat `from` to beat `to` (the clip's end), keys cycling over two octaves.
inline Project one_clip_of_notes(size_t count, double from, double to, double length, float sample_rate) {
  Project p;
  p.bpm = 120;
  p.sample_rate = sample_rate;
  Clip clip = make_midi_clip("Notes", 0, to);
  std::vector<Note>& notes = *clip.notes();
  notes.reserve(count);
  const double step = (to - from) / static_cast<double>(count);
  for (size_t i = 0; i < count; ++i)
    notes.push_back({from + step * static_cast<double>(i), length, 0.8f, static_cast<uint8_t>(48 + i % 24)});
  Track t = new_track("Organ", instruments::DRAWBAR_ORGAN, 0);
  t.clips.push_back(std::move(clip));
  p.tracks.push_back(std::move(t));
  return p;
}

}  // namespace quivertane::test
