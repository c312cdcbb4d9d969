#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/synth_recipes.h"
#include "engine/voice.h"

namespace quivertane {
namespace {

// Renders a voice in 512-frame blocks until it ends or `max_frames` pass; returns the samples.
std::vector<float> render(Voice v, size_t max_frames, float rate = 44100.0f) {
  std::vector<float> out(max_frames, 0.0f);
  const float dt = 1.0f / rate;
  for (size_t at = 0; at < max_frames; at += 512) {
    const size_t n = std::min<size_t>(512, max_frames - at);
    if (!render_voice_mono(v, out.data() + at, n, dt)) break;
  }
  return out;
}

TEST(Voice, EveryInstrumentRendersFiniteBoundedSamplesAtExtremeKeys) {
  for (int id = 0; id < INSTRUMENT_COUNT; ++id) {
    for (int key : {0, 21, 60, 108, 127}) {
      const Voice v = make_voice(static_cast<InstrumentId>(id), static_cast<uint8_t>(key), 1.0f, 0, 0, 22050, false);
      const std::vector<float> s = render(v, 44100);
      float peak = 0.0f;
      for (float x : s) {
        ASSERT_TRUE(std::isfinite(x)) << "instrument " << id << " key " << key;
        peak = std::fmax(peak, std::fabs(x));
      }
      EXPECT_LE(peak, 1.5f) << "instrument " << id << " key " << key;
    }
  }
}

}  // namespace
}  // namespace quivertane
