#pragma once
// The four effects of a track and their flat view as 19 dotted parameter keys.
#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace quivertane {

struct EqParams {
  bool on = false;
  float low = 0.0f;        // dB, low shelf
  float mid = 0.0f;        // dB, peaking band
  float mid_freq = 1000.0f;  // Hz
  float high = 0.0f;       // dB, high shelf
  bool operator==(const EqParams&) const = default;
};

struct CompressorParams {
  bool on = false;
  float threshold = -18.0f;  // dB
  float ratio = 3.0f;
  float attack = 10.0f;     // ms
  float release = 120.0f;   // ms
  float makeup = 0.0f;      // dB
  bool operator==(const CompressorParams&) const = default;
};

struct ReverbParams {
  bool on = false;
  float mix = 0.25f;
  float size = 0.5f;
  float damp = 0.5f;
  bool operator==(const ReverbParams&) const = default;
};

struct DelayParams {
  bool on = false;
  float time = 350.0f;  // ms
  float feedback = 0.35f;
  float mix = 0.25f;
  bool operator==(const DelayParams&) const = default;
};

struct EffectSettings {
  EqParams eq;
  CompressorParams comp;
  ReverbParams reverb;
  DelayParams delay;
  bool operator==(const EffectSettings&) const = default;
};

inline constexpr int EFFECT_PARAM_COUNT = 19;

// One parameter of the flat view: its key, and its range (switches have none).
struct EffectParamInfo {
  std::string_view key;
  bool is_switch;
  float min;
  float max;
};
extern const std::array<EffectParamInfo, EFFECT_PARAM_COUNT> EFFECT_PARAMS;

// The 19 (key, value) pairs in key order; a switch gives 1 or 0, floats widen to 64 bits.
std::vector<std::pair<std::string_view, double>> effect_param_pairs(const EffectSettings& s);

// Sets one parameter by its exact key; false (and nothing changed) for an unknown key.
// Switches turn on at >= 0.5; other values are narrowed to 32 bits and clamped to the range,
// NaN giving the minimum so that no NaN is ever stored.
bool set_effect_param(EffectSettings& s, std::string_view key, double value);

}  // namespace quivertane
