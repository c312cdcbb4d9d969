// Short renders of every instrument compared with stored reference renders, so that any
// change to a recipe or to the speed-ups behind it shows up as a difference in sound.
// QUIVERTANE_UPDATE_GOLDEN=1 rewrites the references from the exact scalar path first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/synth_recipes.h"
#include "engine/vector_math.h"
#include "engine/voice.h"
#include "support/golden.h"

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
  if (test::update_golden()) {
    force_scalar_math(true);
    for (int id = 0; id < INSTRUMENT_COUNT; ++id) {
      const std::vector<float> v = render_golden(id);
      std::ofstream out(golden_path(id), std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(float)));
      ASSERT_TRUE(out.good()) << golden_path(id);
    }
    force_scalar_math(false);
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

// One voice rendered `frames` frames long in blocks of `block` frames at `rate`, kept from frame
// `from` on.
std::vector<float> render_in_blocks(int id, int key, float gain, uint64_t hold, size_t frames, size_t block, float rate,
                                    size_t from = 0) {
  Voice v = make_voice(static_cast<InstrumentId>(id), static_cast<uint8_t>(key), gain, 0, 0, hold, false);
  std::vector<float> out(frames, 0.0f);
  for (size_t at = 0; at < frames; at += block)
    if (!render_voice_mono(v, out.data() + at, std::min(block, frames - at), 1.0f / rate)) break;
  return {out.begin() + static_cast<std::ptrdiff_t>(from), out.end()};
}

double worst_difference(const std::vector<float>& a, const std::vector<float>& b) {
  double worst = 0.0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(double(a[i]) - double(b[i])));
  return worst;
}

// The paths this processor runs, each with a name for the messages.
std::vector<std::pair<MathPath, const char*>> every_path() {
  std::vector<std::pair<MathPath, const char*>> paths;
  for (auto [path, name] : {std::pair{MathPath::Scalar, "scalar"}, {MathPath::Lanes8, "8 lanes"},
                            {MathPath::Lanes16, "16 lanes"}})
    if (path <= best_math_path()) paths.push_back({path, name});
  return paths;
}

// Held notes late in their lives, where the sines' arguments are largest and their rounding
// matters most, and where a filter's state has run longest (its steps are composed across
// lanes on the vector paths): every path within the references' tolerance of the scalar
// formulas. The vector paths correct each sine's phasor to first order, second order or
// exactly, as its plan chose: the Choir's and the Sub Bass's middle keys all to first order,
// the Pluck's and the Piano's high keys to second and exactly, the organs' top key (harmonics
// far above half the rate) exactly.
TEST(VoiceGolden, EveryPathAgreesLateInAHeldNote) {
  constexpr float LATE_RATE = 48000.0f;
  const size_t from = static_cast<size_t>(11.0f * LATE_RATE), frames = from + 12000;
  for (auto [id, key] : {std::pair{18, 36}, {18, 48}, {18, 84}, {2, 84}, {2, 108}, {10, 108}, {13, 72}, {0, 36},
                         {0, 84}, {5, 84}, {12, 84}, {14, 36}, {29, 60}}) {
    std::vector<std::vector<float>> late;
    for (auto [path, name] : every_path()) {
      limit_math_path(path);
      late.push_back(render_in_blocks(id, key, 0.8f, HELD_UNTIL_RELEASED, frames, 512, LATE_RATE, from));
      EXPECT_LE(worst_difference(late.back(), late.front()), 1e-5) << "instrument " << id << " key " << key << " " << name;
    }
  }
  force_scalar_math(false);
}

// Within one render the sixteen-lane sum carries its phasors from chunk to chunk in floats, and
// makes them anew from the double-precision ones as often as its bound asks: renders of 4,096
// frames at a time (64 chunks each) against 64 frames at a time (nothing carried) and the scalar
// formulas, late in held notes, for the sines that grow a rounding most (slow ones: the Sub
// Bass's and the Choir's lowest keys) and for many sines at once.
TEST(VoiceGolden, LongRendersCarryThePhasorsWithinTolerance) {
  constexpr float RATE48 = 48000.0f;
  const size_t from = static_cast<size_t>(10.0f * RATE48), frames = from + 40000;
  for (auto [id, key] : {std::pair{13, 24}, {13, 36}, {18, 24}, {18, 36}, {2, 36}, {28, 24}, {7, 24}}) {
    std::vector<std::vector<float>> late;
    for (auto [path, block] : {std::pair{MathPath::Scalar, size_t{512}}, {best_math_path(), size_t{4096}},
                               {best_math_path(), size_t{64}}}) {
      limit_math_path(path);
      late.push_back(render_in_blocks(id, key, 1.0f, HELD_UNTIL_RELEASED, frames, block, RATE48, from));
      EXPECT_LE(worst_difference(late.back(), late.front()), 1e-5) << "instrument " << id << " key " << key << " in blocks of " << block;
    }
  }
  force_scalar_math(false);
}

// Blocks of 37 frames cut every chunk short, so that the vector paths take their short last
// groups (a filter's state from a frame inside the vector, phases past the end held) all the
// way: every path within the references' tolerance of the scalar formulas.
TEST(VoiceGolden, EveryPathAgreesInShortChunks) {
  constexpr float RATE48 = 48000.0f;
  constexpr size_t FRAMES = 96000, BLOCK = 37;
  for (auto [id, key] : {std::pair{12, 84}, {14, 36}, {17, 60}, {29, 84}, {4, 48}, {27, 36}, {6, 72}, {18, 36}, {23, 60},
                         {26, 84}, {24, 36}}) {
    std::vector<std::vector<float>> sounds;
    for (auto [path, name] : every_path()) {
      limit_math_path(path);
      sounds.push_back(render_in_blocks(id, key, 1.0f, 60000, FRAMES, BLOCK, RATE48));
      EXPECT_LE(worst_difference(sounds.back(), sounds.front()), 1e-5) << "instrument " << id << " key " << key << " " << name;
    }
  }
  force_scalar_math(false);
}

// Voices of one pitch share their phasors' steps; a voice whose pitch finds no room in the shared
// table builds its own. Either way the same steps: the same sound bit for bit, on every path,
// for voices that start at once or one after another.
TEST(VoiceGolden, SharedAndOwnPhasorStepsSoundTheSame) {
  constexpr float STEP = 1.0f / 48000.0f;
  for (auto [path, name] : every_path()) {
    limit_math_path(path);
    for (auto [id, key] : {std::pair{18, 36}, {0, 60}, {2, 96}, {10, 108}, {1, 60}, {23, 72}, {17, 48}, {13, 40}}) {
      std::vector<std::vector<float>> sounds;
      for (bool share : {true, false, true}) {
        share_phasor_steps(share);
        Voice v = make_voice(static_cast<InstrumentId>(id), static_cast<uint8_t>(key), 0.8f, 0, 0, 24000, false);
        std::vector<float> out(30000, 0.0f);
        for (size_t at = 0; at < out.size(); at += 500)
          if (!render_voice_mono(v, out.data() + at, 500, STEP)) break;
        sounds.push_back(out);
      }
      EXPECT_EQ(sounds[1], sounds[0]) << "instrument " << id << " key " << key << " " << name;
      EXPECT_EQ(sounds[2], sounds[0]) << "instrument " << id << " key " << key << " " << name;
    }
  }
  share_phasor_steps(true);
  force_scalar_math(false);
}

// The swept drums draw their noise in blocks: the same values in the same order, so the noise
// state after every block is the scalar path's bit for bit (for blocks that end inside a chunk
// and for a generator that starts from a zero state), and the sound stays within tolerance.
TEST(VoiceGolden, DrumNoiseMatchesTheScalarPathExactly) {
  struct Case {
    int id, key;
    bool zero_state;
  };
  for (const Case c : {Case{24, 36, false}, {25, 60, false}, {30, 59, false}, {31, 36, false}, {32, 40, false},
                       {25, 36, true}}) {
    std::vector<std::vector<uint32_t>> states;
    std::vector<std::vector<float>> sounds;
    for (auto [path, name] : every_path()) {
      limit_math_path(path);
      Voice v = make_voice(static_cast<InstrumentId>(c.id), static_cast<uint8_t>(c.key), 0.8f, 0, 0, HELD_UNTIL_RELEASED, false);
      if (c.zero_state) v.noise_state = 0;
      std::vector<uint32_t> after;
      std::vector<float> sound;
      std::vector<float> out(509);
      for (bool alive = true; alive;) {
        std::fill(out.begin(), out.end(), 0.0f);
        alive = render_voice_mono(v, out.data(), out.size(), 1.0f / RATE);
        if (alive) after.push_back(v.noise_state);  // an ended voice's state is never read
        sound.insert(sound.end(), out.begin(), out.end());
      }
      states.push_back(after);
      sounds.push_back(sound);
      ASSERT_EQ(states.back().size(), states.front().size()) << c.id << "/" << c.key << " " << name;
      for (size_t b = 0; b < after.size(); ++b)
        ASSERT_EQ(after[b], states.front()[b]) << c.id << "/" << c.key << " " << name << " block " << b;
      double worst = 0.0;
      for (size_t i = 0; i < sound.size(); ++i) worst = std::max(worst, std::fabs(double(sound[i]) - double(sounds.front()[i])));
      EXPECT_LE(worst, 1e-5) << c.id << "/" << c.key << " " << name;
    }
  }
  force_scalar_math(false);
}

}  // namespace
}  // namespace quivertane
