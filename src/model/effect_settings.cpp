/*
 * Gives the four effect structs a flat, keyed view. EFFECT_PARAMS lists the 19 keys with their
 * ranges. slots builds a parallel array of field pointers in the same order, so index i pairs a
 * key with its field. Reading walks both arrays into pairs; writing finds the key by linear search
 * and stores through the matching pointer.
 */
#include "model/effect_settings.h"

#include "model/numeric.h"

namespace quivertane {

// This order must match slots(). The min and max of a switch are never read, since
// set_effect_param applies no range to switches.
const std::array<EffectParamInfo, EFFECT_PARAM_COUNT> EFFECT_PARAMS = {{
    {"eq.on", true, 0, 1},
    {"eq.low", false, -15, 15},
    {"eq.mid", false, -15, 15},
    {"eq.mid_freq", false, 200, 5000},
    {"eq.high", false, -15, 15},
    {"comp.on", true, 0, 1},
    {"comp.threshold", false, -60, 0},
    {"comp.ratio", false, 1, 20},
    {"comp.attack", false, 1, 100},
    {"comp.release", false, 20, 1000},
    {"comp.makeup", false, 0, 24},
    {"reverb.on", true, 0, 1},
    {"reverb.mix", false, 0, 1},
    {"reverb.size", false, 0, 1},
    {"reverb.damp", false, 0, 1},
    {"delay.on", true, 0, 1},
    {"delay.time", false, 20, 1000},
    {"delay.feedback", false, 0, 0.9f},
    {"delay.mix", false, 0, 1},
}};

namespace {

// Field addresses in key order; a switch slot holds the bool, the others the float.
template <class S, class B, class F>
std::array<std::pair<B*, F*>, EFFECT_PARAM_COUNT> slots(S& s) {
  // Each pair holds exactly one non-null pointer, which is how callers tell a switch from a float.
  // The type parameters let one table serve both const and mutable settings.
  return {{{&s.eq.on, nullptr},        {nullptr, &s.eq.low},         {nullptr, &s.eq.mid},
           {nullptr, &s.eq.mid_freq},  {nullptr, &s.eq.high},        {&s.comp.on, nullptr},
           {nullptr, &s.comp.threshold}, {nullptr, &s.comp.ratio},   {nullptr, &s.comp.attack},
           {nullptr, &s.comp.release}, {nullptr, &s.comp.makeup},    {&s.reverb.on, nullptr},
           {nullptr, &s.reverb.mix},   {nullptr, &s.reverb.size},    {nullptr, &s.reverb.damp},
           {&s.delay.on, nullptr},     {nullptr, &s.delay.time},     {nullptr, &s.delay.feedback},
           {nullptr, &s.delay.mix}}};
}

}  // namespace

std::vector<std::pair<std::string_view, double>> effect_param_pairs(const EffectSettings& s) {
  const auto fields = slots<const EffectSettings, const bool, const float>(s);
  std::vector<std::pair<std::string_view, double>> out;
  out.reserve(EFFECT_PARAM_COUNT);
  for (int i = 0; i < EFFECT_PARAM_COUNT; ++i) {
    const auto [sw, f] = fields[i];
    out.emplace_back(EFFECT_PARAMS[i].key, sw ? (*sw ? 1.0 : 0.0) : static_cast<double>(*f));
  }
  return out;
}

bool set_effect_param(EffectSettings& s, std::string_view key, double value) {
  const auto fields = slots<EffectSettings, bool, float>(s);
  for (int i = 0; i < EFFECT_PARAM_COUNT; ++i) {
    // Exact, case-sensitive comparison. The 19 keys are distinct, so at most one field changes.
    if (EFFECT_PARAMS[i].key != key) continue;
    const auto [sw, f] = fields[i];
    // A switch has no range: 0.5 turns it on and 0.49 off. A float is clamped, so delay.feedback
    // 2.0 stores 0.9 and NaN stores 0.
    if (sw) {
      *sw = value >= 0.5;
    } else {
      *f = clamp_nan_low(static_cast<float>(value), EFFECT_PARAMS[i].min, EFFECT_PARAMS[i].max);
    }
    return true;
  }
  // An unknown key leaves every field as it was.
  return false;
}

}  // namespace quivertane
