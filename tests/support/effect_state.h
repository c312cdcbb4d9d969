/*
 * Gathers every stored value of a track's effects into one vector and checks each with
 * std::isfinite, so one NaN or infinity anywhere fails the whole state.
 */
#pragma once
// Whether an effect state holds only finite values, its reverb and delay lines included.
#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/track_effects.h"

namespace quivertane::test {

inline bool effect_state_finite(const TrackEffects& fx) {
  // The compressor envelope seeds the list; each comb adds its line and its stored sample, each
  // allpass only its line.
  std::vector<float> all = {fx.comp_envelope};
  for (const auto* combs : {&fx.comb_left, &fx.comb_right})
    for (const CombFilter& c : *combs) {
      all.insert(all.end(), c.line.begin(), c.line.end());
      all.push_back(c.store);
    }
  for (const auto* allpasses : {&fx.allpass_left, &fx.allpass_right})
    for (const AllpassFilter& a : *allpasses) all.insert(all.end(), a.line.begin(), a.line.end());
  all.insert(all.end(), fx.delay_left.begin(), fx.delay_left.end());
  all.insert(all.end(), fx.delay_right.begin(), fx.delay_right.end());
  // Each equalizer stage adds its two state values per side.
  for (const StereoBiquad* f : {&fx.low_shelf, &fx.peaking, &fx.high_shelf})
    all.insert(all.end(), {f->z1_left, f->z1_right, f->z2_left, f->z2_right});
  return std::all_of(all.begin(), all.end(), [](float x) { return std::isfinite(x); });
}

}  // namespace quivertane::test
