#pragma once
// The demo song with all four effects on in every track, shared by the golden test and the benchmarks.
#include "model/demo_project.h"

namespace quivertane::test {

inline Project demo_with_all_effects(float sample_rate = 44100.0f) {
  Project p = demo_project(sample_rate);
  for (Track& t : p.tracks) {
    t.effect_settings.eq = {true, 3.0f, -2.0f, 1500.0f, 2.0f};
    t.effect_settings.comp.on = true;
    t.effect_settings.reverb.on = true;
    t.effect_settings.delay.on = true;
  }
  return p;
}

}  // namespace quivertane::test
