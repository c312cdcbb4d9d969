// Short renders of every instrument compared with stored reference renders, so that any
// change to a recipe or to the speed-ups behind it shows up as a difference in sound.
// QUIVERTANE_WRITE_GOLDEN=1 rewrites the references from the exact scalar path instead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/vector_math.h"
#include "engine/voice.h"

namespace quivertane {
namespace {

constexpr float RATE = 44100.0f;
constexpr size_t FRAMES = 26460;        // 0.6 s: attack, hold and most of the release
constexpr uint64_t HOLD = 11025;        // released after 0.25 s
constexpr size_t DENSE = 256;           // every sample of the start is kept...
constexpr size_t STRIDE = 64;           // ...then one in 64

std::vector<int> golden_keys(int id) {
  if (!is_drum_kit(static_cast<InstrumentId>(id))) return {36, 60, 84};
  std::vector<int> pads;
  for (int key = 36; key < 60; ++key) pads.push_back(key);
  return pads;
}

// The kept samples of one instrument's cases, in key order.
std::vector<float> render_golden(int id) {
  std::vector<float> kept;
  std::vector<float> out(FRAMES);
  for (int key : golden_keys(id)) {
    Voice v = make_voice(static_cast<InstrumentId>(id), static_cast<uint8_t>(key), 0.8f, 0, 37, HOLD, false);
    std::fill(out.begin(), out.end(), 0.0f);
    for (size_t at = 0; at < FRAMES; at += 512)
      if (!render_voice_mono(v, out.data() + at, std::min<size_t>(512, FRAMES - at), 1.0f / RATE)) break;
    for (size_t i = 0; i < FRAMES; i += i < DENSE ? 1 : STRIDE) kept.push_back(out[i]);
  }
  return kept;
}

std::string golden_path(int id) {
  return std::string(QUIVERTANE_TEST_DATA) + "/golden/voices/" + std::to_string(id) + ".f32";
}

// Raw little-endian 32-bit floats.
std::vector<float> read_floats(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<float> v;
  float x;
  while (in.read(reinterpret_cast<char*>(&x), sizeof x)) v.push_back(x);
  return v;
}

TEST(VoiceGolden, EveryInstrumentMatchesItsReferenceRender) {
  if (const char* w = std::getenv("QUIVERTANE_WRITE_GOLDEN"); w && std::string(w) == "1") {
    force_scalar_math(true);
    for (int id = 0; id < INSTRUMENT_COUNT; ++id) {
      const std::vector<float> v = render_golden(id);
      std::ofstream out(golden_path(id), std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(float)));
      ASSERT_TRUE(out.good()) << golden_path(id);
    }
    force_scalar_math(false);
    GTEST_SKIP() << "reference renders rewritten";
  }
  // Every path this processor runs: the scalar formulas, eight lanes, sixteen lanes.
  for (MathPath path : {MathPath::Scalar, MathPath::Lanes8, MathPath::Lanes16}) {
    if (path > best_math_path()) continue;
    limit_math_path(path);
    const char* name = path == MathPath::Scalar ? " scalar" : path == MathPath::Lanes8 ? " 8 lanes" : " 16 lanes";
    for (int id = 0; id < INSTRUMENT_COUNT; ++id) {
      const std::vector<float> ref = read_floats(golden_path(id));
      const std::vector<float> got = render_golden(id);
      ASSERT_EQ(ref.size(), got.size()) << golden_path(id);
      double worst = 0.0;
      size_t at = 0;
      for (size_t i = 0; i < ref.size(); ++i) {
        const double d = std::fabs(double(got[i]) - double(ref[i]));
        if (!(d <= worst)) worst = d, at = i;  // NaN counts as worst
      }
      // The tolerance: 1e-5, a third of one step of a 16-bit file. The scalar path computes the
      // formulas as the references were made; the 8-lane path turns phasors where the formulas
      // take the sine of a rounded argument, and approximates exp, tanh and small sines.
      EXPECT_LE(worst, 1e-5) << "instrument " << id << name << " at kept sample "
                             << at << ": " << got[at] << " vs " << ref[at];
    }
  }
  force_scalar_math(false);
}

}  // namespace
}  // namespace quivertane
