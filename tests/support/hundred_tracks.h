#pragma once
// A hundred tracks of the demo song's kinds (its piano, bass and drum tracks with their clips,
// in turn), 12.6 seconds with the tail: the threaded mixdown's test and benchmark song. Pans
// and levels vary, and every few tracks carry effects, so each track's work differs.
#include "model/demo_project.h"

namespace quivertane::test {

inline Project hundred_tracks(float sample_rate = 44100.0f) {
  const Project demo = demo_project(sample_rate);
  Project p = demo;
  p.tracks.clear();
  for (size_t i = 0; i < 100; ++i) {
    Track t = demo.tracks[i % demo.tracks.size()];
    t.color_index = i % 8;
    t.pan = static_cast<float>(static_cast<int>(i % 9) - 4) / 4.0f;
    t.volume = 0.2f + 0.05f * static_cast<float>(i % 7);
    if (i % 4 == 1) t.effect_settings.reverb.on = true;
    if (i % 5 == 2) t.effect_settings.comp.on = true;
    if (i % 6 == 3) t.effect_settings.delay.on = true;
    if (i % 7 == 4) t.effect_settings.eq = {true, 3.0f, -2.0f, 1500.0f, 2.0f};
    p.tracks.push_back(std::move(t));
  }
  return p;
}

}  // namespace quivertane::test
