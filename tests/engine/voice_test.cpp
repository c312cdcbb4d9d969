#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "engine/synth_recipes.h"
#include "engine/vector_math.h"
#include "engine/voice.h"
#include "support/signal_measure.h"

namespace quivertane {
namespace {

constexpr float RATE = 44100.0f;

Voice note(int instrument, int key, uint64_t frames_to_release = HELD_UNTIL_RELEASED) {
  return make_voice(static_cast<InstrumentId>(instrument), static_cast<uint8_t>(key), 1.0f, 0, 0,
                    frames_to_release, false);
}

// Renders `v` in 512-frame blocks until it ends or `max_frames` pass; returns the samples.
std::vector<float> render(Voice& v, size_t max_frames, float rate = RATE) {
  std::vector<float> out(max_frames, 0.0f);
  for (size_t at = 0; at < max_frames; at += 512) {
    const size_t n = std::min<size_t>(512, max_frames - at);
    if (!render_voice_mono(v, out.data() + at, n, 1.0f / rate)) break;
  }
  return out;
}

// Sounding time of a voice until it ends: the elapsed time of its last (ending) frame.
float lifetime(Voice v, float limit_seconds, float rate = RATE) {
  std::vector<float> out(512);
  for (size_t at = 0; at < static_cast<size_t>(limit_seconds * rate); at += 512)
    if (!render_voice_mono(v, out.data(), 512, 1.0f / rate)) return v.elapsed - 1.0f / rate;
  return -1.0f;  // still alive
}

// The strongest component between 300 and 600 Hz (half an octave around A4 either way) of
// the Hann-windowed x[from, from + count), on a 1 Hz grid refined to 0.05 Hz.
double strongest_near_a4(const std::vector<float>& x, size_t from, size_t count, double rate) {
  const std::vector<double> w = test::hann_windowed(std::span(x).subspan(from, count));
  double best = 300.0, peak = 0.0;
  for (double hz = 300.0; hz <= 600.0; hz += 1.0)
    if (const double m = test::dft_magnitude(w, hz, rate); m > peak) peak = m, best = hz;
  const double centre = best;
  for (double hz = centre - 1.0; hz <= centre + 1.0; hz += 0.05)
    if (const double m = test::dft_magnitude(w, hz, rate); m > peak) peak = m, best = hz;
  return best;
}

TEST(Voice, EveryInstrumentRendersFiniteBoundedSamplesAtExtremeKeys) {
  // At 8000 Hz the filters' cutoff limit (0.45 x the rate) holds the sweeps of the synths.
  for (float rate : {44100.0f, 8000.0f}) {
    for (int id = 0; id < INSTRUMENT_COUNT; ++id) {
      for (int key : {0, 21, 60, 108, 127}) {
        Voice v = note(id, key, static_cast<uint64_t>(rate / 2));
        const std::vector<float> s = render(v, static_cast<size_t>(rate), rate);
        float peak = 0.0f;
        for (float x : s) {
          ASSERT_TRUE(std::isfinite(x)) << "instrument " << id << " key " << key << " at " << rate;
          peak = std::fmax(peak, std::fabs(x));
        }
        EXPECT_LE(peak, 1.0f) << "instrument " << id << " key " << key << " at " << rate;
        // Above 5 kHz the choir has no harmonic left, above 12 kHz neither has the guitar.
        if (key <= 84) {
          EXPECT_GT(peak, 1e-3f) << "instrument " << id << " key " << key << " at " << rate;
        }
      }
    }
  }
}

TEST(Voice, MelodicInstrumentsSoundKey69At440Hz) {
  for (float rate : {44100.0f, 48000.0f}) {
    for (int id = 0; id < INSTRUMENT_COUNT; ++id) {
      if (is_drum_kit(static_cast<InstrumentId>(id))) continue;
      Voice v = note(id, 69);
      const std::vector<float> s = render(v, static_cast<size_t>(rate * 0.45f), rate);
      const double hz = strongest_near_a4(s, static_cast<size_t>(rate * 0.1f), static_cast<size_t>(rate * 0.3f), rate);
      // Detuned oscillator stacks spread up to 1.5 % either side of the note.
      EXPECT_NEAR(hz, 440.0, 7.0) << "instrument " << id << " at " << rate;
    }
  }
}

// Long held notes keep their pitch: the clock must not drift as it grows (a running 32-bit sum
// of the time step rounds the same way every frame past 4 s and goes sharp).
TEST(Voice, HeldNotesKeepTheirPitchAfterSeconds) {
  for (float rate : {44100.0f, 48000.0f}) {
    for (int id : {2, 13}) {  // drawbar organ and sub bass: sines of the clock itself
      Voice v = note(id, 69);
      const std::vector<float> s = render(v, static_cast<size_t>(rate * 7.0f), rate);
      const double hz = strongest_near_a4(s, static_cast<size_t>(rate * 6.0f), static_cast<size_t>(rate * 0.5f), rate);
      EXPECT_NEAR(hz, 440.0, 0.3) << "instrument " << id << " at " << rate;
    }
  }
}

// How many partials a voice's series sounds, for the boundaries the ceilings draw.
TEST(Voice, PartialSeriesStopAtTheirCeilings) {
  struct Case {
    int instrument;
    float frequency;
    int partials;
  };
  const Case cases[] = {
      {0, key_frequency(108), 3},  // piano: the 4th stretched partial (16784 Hz) is above 16 kHz
      {28, 1500.0f, 8},            // guitar: the 8th partial at exactly 12 kHz still sounds
      {28, 1600.0f, 7},
      {7, 2000.0f, 3},             // bell: the 8.93 partial (17860 Hz) is left out
      {19, 20000.0f, 1},           // marimba and vibraphone keep their fundamentals
      {21, 20000.0f, 1},
      {18, 100.0f, 24},            // choir: harmonics up to 5 kHz, at most 24
      {18, 300.0f, 16},
      {5, 440.0f, 12},
      {9, 1200.0f, 13},
  };
  for (const Case& c : cases) {
    Voice v = note(c.instrument, 60);
    v.frequency = c.frequency;
    prepare_melodic_plan(v);
    EXPECT_EQ(v.plan.partials, c.partials) << "instrument " << c.instrument << " at " << c.frequency;
  }
  Voice choir = note(18, 60);
  for (float f : {100.0f, 200.0f, 300.0f}) {
    choir.frequency = f;
    prepare_melodic_plan(choir);
    EXPECT_FLOAT_EQ(choir.plan.output, f <= 200.0f ? 1.0f : std::sqrt(200.0f / 300.0f));
  }
}

// The listed-partial instruments against their formulas written out here, taken in the
// formulas' own order: a sine's argument is 2 pi x ratio x f x t, left to right, and rounding it
// any other way shifts the partial's phase audibly in the reference renders.
TEST(Voice, ListedPartialsFollowTheirFormulas) {
  struct Partial {
    float ratio, amplitude, rate;
    bool always;
  };
  struct Case {
    int instrument;
    std::vector<Partial> partials;
  };
  const Case cases[] = {
      {7, {{1.0f, 1.0f, 0.5f, false}, {2.76f, 0.6f, 0.9f, false}, {5.4f, 0.4f, 1.4f, false}, {8.93f, 0.3f, 2.0f, false}}},
      {19, {{1.0f, 1.0f, 6.0f, true}, {4.0f, 0.3f, 14.0f, false}, {9.2f, 0.1f, 25.0f, false}}},
      {20, {{1.0f, 1.0f, 2.0f, false}, {2.0f, 0.3f, 3.5f, false}, {4.1f, 0.25f, 5.0f, false}}},
      {21, {{1.0f, 1.0f, 0.9f, true}, {4.0f, 0.15f, 3.0f, false}}},
  };
  force_scalar_math(true);
  for (const Case& c : cases) {
    for (int key : {36, 60, 84, 108}) {
      Voice v = note(c.instrument, key);
      const float f = v.frequency;
      for (float t : {0.01f, 0.5f, 2.0f}) {
        float sum = 0.0f;
        for (const Partial& p : c.partials)
          if (p.always || p.ratio * f < 16000.0f)
            sum += p.amplitude * std::exp(-p.rate * t) * std::sin(6.2831855f * p.ratio * f * t);
        if (c.instrument == instruments::VIBRAPHONE) sum = sum * (0.8f + 0.2f * std::sin(6.2831855f * 5.0f * t));
        EXPECT_FLOAT_EQ(melodic_sample(v, t, 1.0f / RATE), sum) << "instrument " << c.instrument << " key " << key << " t " << t;
      }
    }
  }
  force_scalar_math(false);
}

TEST(Voice, ReleaseTailsFollowTheirRates) {
  struct Case {
    int instrument;
    float tail;  // ln(1000) / rate
  };
  for (const Case& c : {Case{0, 0.4934f}, Case{17, 2.763f}, Case{2, 0.1727f}}) {
    const uint64_t held = 22050;  // one beat at 120 bpm
    const float life = lifetime(note(c.instrument, 60, held), 12.0f);
    EXPECT_NEAR(life - 0.5f, c.tail, 0.002f) << "instrument " << c.instrument;
  }
}

TEST(Voice, ReleaseStartsAfterItsFramesAndNeverMoves) {
  Voice v = note(0, 60, 22050);
  std::vector<float> out(22051);
  render_voice_mono(v, out.data(), 22050, 1.0f / RATE);
  EXPECT_FALSE(v.release_time);
  render_voice_mono(v, out.data(), 1, 1.0f / RATE);
  ASSERT_TRUE(v.release_time);
  EXPECT_NEAR(*v.release_time, 0.5f, 1e-4f);
  release_voice(v);
  EXPECT_NEAR(*v.release_time, 0.5f, 1e-4f);

  // A note shorter than one frame sounds for one frame before its release begins.
  Voice shortest = note(0, 60, 1);
  render_voice_mono(shortest, out.data(), 1, 1.0f / RATE);
  EXPECT_FALSE(shortest.release_time);
  render_voice_mono(shortest, out.data(), 1, 1.0f / RATE);
  ASSERT_TRUE(shortest.release_time);
  EXPECT_FLOAT_EQ(*shortest.release_time, 1.0f / RATE);
}

TEST(Voice, HeldVoiceStopsAtTwelveSeconds) {
  Voice v = note(17, 60);
  v.live = true;
  std::vector<float> out(static_cast<size_t>(12.5f * RATE), 0.0f);
  size_t at = 0;
  while (at + 512 <= out.size() && render_voice_mono(v, out.data() + at, 512, 1.0f / RATE)) at += 512;
  ASSERT_LT(at + 512, out.size());
  // The clock, not the frame count, decides: it ends on the first frame past 12 s.
  EXPECT_GT(v.elapsed, 12.0f);
  EXPECT_LE(v.elapsed, 12.0f + 2.0f / RATE);
  EXPECT_NEAR(static_cast<double>(v.clock_frames), 12.0 * RATE, 2.0);  // twelve seconds of frames
  EXPECT_FALSE(v.release_time);
  // It stops without a fade: loud up to its last frame, nothing after it.
  size_t last = at;
  while (last + 1 < out.size() && out[last + 1] != 0.0f) ++last;
  float before = 0.0f;
  for (size_t i = last - 200; i <= last; ++i) before = std::fmax(before, std::fabs(out[i]));
  EXPECT_GT(before, 0.05f);
  for (size_t i = last + 1; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f);
}

TEST(Voice, StartDelayPlacesTheSilentFirstFrame) {
  Voice v = make_voice(instruments::GRAND_PIANO, 60, 1.0f, 0, 100, HELD_UNTIL_RELEASED, false);
  std::vector<float> out(512, 0.0f);
  ASSERT_TRUE(render_voice_mono(v, out.data(), 512, 1.0f / RATE));
  for (int i = 0; i <= 100; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_NE(out[101], 0.0f);
  EXPECT_EQ(v.start_delay, 0u);
  EXPECT_NEAR(v.elapsed * RATE, 412.0f, 0.01f);
}

// A voice is a function of its own clock: started later (and so cut into blocks and chunks
// differently), every instrument gives the same samples, release included, only shifted; up to
// float rounding (the references' tolerance), since the 8-lane phasors then turn from other
// frames and a modulated argument may round the other way.
TEST(Voice, DelayedVoicesSoundTheSameShifted) {
  for (int id = 0; id < INSTRUMENT_COUNT; ++id) {
    Voice now = make_voice(static_cast<InstrumentId>(id), 50, 0.8f, 0, 0, 8000, false);
    Voice later = make_voice(static_cast<InstrumentId>(id), 50, 0.8f, 0, 300, 8000, false);
    const std::vector<float> a = render(now, 20000), b = render(later, 20300);
    for (size_t i = 0; i < 300; ++i) ASSERT_EQ(b[i], 0.0f);
    for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(b[i + 300], a[i], 1e-5) << "instrument " << id << " frame " << i;
  }
}

TEST(Voice, RenderAddsIntoItsOwnTrackOnly) {
  std::vector<std::vector<float>> left(2, std::vector<float>(64, 0.5f)), right = left;
  VoiceContext ctx{64, 1.0f / RATE, left, right};
  Voice v = make_voice(instruments::SYNTH_LEAD, 60, 1.0f, 1, 0, HELD_UNTIL_RELEASED, false);
  Voice mono = v;
  ASSERT_TRUE(render_voice(ctx, v));
  std::vector<float> expect(64, 0.5f);
  render_voice_mono(mono, expect.data(), 64, 1.0f / RATE);
  EXPECT_EQ(left[1], expect);
  EXPECT_EQ(right[1], expect);
  EXPECT_EQ(left[0], std::vector<float>(64, 0.5f));

  VoiceContext empty{0, 1.0f / RATE, left, right};
  EXPECT_TRUE(render_voice(empty, v));  // N = 0 keeps it
  v.track = 2;
  EXPECT_FALSE(render_voice(ctx, v));  // its track is gone
  EXPECT_EQ(left[1], expect);
}

TEST(Voice, NoiseIsSeededByKey) {
  Voice a = note(24, 38), b = note(24, 38), c = note(24, 39);
  EXPECT_EQ(key_noise_seed(60), 0x771842C6u);
  bool differs = false;
  for (int i = 0; i < 16; ++i) {
    const float x = next_noise(a);
    EXPECT_EQ(x, next_noise(b));
    differs |= x != next_noise(c);
    EXPECT_GE(x, -1.0f);
    EXPECT_LT(x, 1.0f);
  }
  EXPECT_TRUE(differs);
  uint32_t zero = 0;  // a zero state restarts from a fixed seed
  EXPECT_FLOAT_EQ(next_noise_state(zero), static_cast<float>(0x87985AA5u) * 0x1p-31f - 1.0f);
  EXPECT_EQ(zero, 0x87985AA5u);
}

TEST(Voice, KeysChooseDrumPads) {
  EXPECT_EQ(drum_pad(60), 0);
  EXPECT_EQ(drum_pad(35), 23);
  EXPECT_EQ(drum_pad(0), 12);
  EXPECT_EQ(drum_pad(36), 0);
  EXPECT_EQ(drum_pad(59), 23);
  EXPECT_EQ(drum_pad(127), 19);
}

// Every pad's length on every kit, as the kits define them, measured by rendering.
TEST(Voice, DrumPadsLastTheirDurations) {
  const float tom = 0.7f, tom_e = 1.2f;
  const std::vector<std::vector<float>> durations = {
      // Drum Kit
      {0.45f, 0.1f, 0.35f, 0.45f, 0.22f, tom, 0.15f, tom, 0.08f, tom, 0.8f, tom, tom, 2.5f, tom, 1.6f,
       1.8f, 1.6f, 0.3f, 0.9f, 0.5f, 3.0f, 0.3f, 1.6f},
      // 808 Kit
      {1.4f, 0.1f, 0.35f, 0.45f, 0.22f, tom_e, 0.15f, tom_e, 0.08f, tom_e, 0.8f, tom_e, tom_e, 2.5f,
       tom_e, 1.6f, 1.8f, 1.6f, 0.3f, 0.9f, 0.5f, 3.0f, 0.3f, 1.6f},
      // Trap Kit
      {0.7f, 0.12f, 0.3f, 0.45f, 0.2f, 1.2f, 0.15f, 1.2f, 0.08f, 1.2f, 0.8f, 1.2f, 1.2f, 2.5f, 1.2f,
       1.6f, 1.8f, 1.6f, 0.3f, 0.9f, 0.5f, 3.0f, 0.3f, 2.0f},
      // Reggaeton Kit
      {0.4f, 0.12f, 0.25f, 0.45f, 0.25f / 1.5f, 0.35f, 0.15f, 0.35f, 0.08f, 0.35f, 0.8f, 0.35f, 0.35f,
       2.5f, 0.35f, 1.6f, 1.8f, 1.6f, 0.3f, 0.9f, 0.5f, 3.0f, 0.3f, 1.6f},
      // Latin Percussion
      {0.5f, 0.2f, 0.45f, 0.25f, 0.3f, 0.28f, 0.4f, 0.4f, 0.175f, 7.0f / 9.0f, 0.15f, 0.5f, 0.2f, 0.15f,
       0.22f, 0.4f, 7.0f / 12.0f, 7.0f / 12.0f, 1.5f, 0.12f, 0.2f, 0.2f, 0.3f, 0.6f},
  };
  using namespace instruments;
  const int kits[] = {DRUM_KIT, KIT_808, TRAP_KIT, REGGAETON_KIT, LATIN_PERCUSSION};
  for (int k = 0; k < 5; ++k) {
    for (int pad = 0; pad < PAD_COUNT; ++pad) {
      // Released after one frame: a drum ignores its release.
      const float life = lifetime(note(kits[k], 36 + pad, 1), 4.0f);
      EXPECT_NEAR(life, durations[k][pad], 2.0f / RATE) << "kit " << kits[k] << " pad " << pad;
      EXPECT_FLOAT_EQ(drum_pad_duration(static_cast<InstrumentId>(kits[k]), pad), durations[k][pad]);
    }
  }
  // Keys outside 36..59 wrap onto the pads.
  EXPECT_NEAR(lifetime(note(24, 60), 4.0f), 0.45f, 2.0f / RATE);
  EXPECT_NEAR(lifetime(note(24, 35), 4.0f), 1.6f, 2.0f / RATE);
  EXPECT_NEAR(lifetime(note(24, 0), 4.0f), 0.7f, 2.0f / RATE);
}

TEST(Voice, DrumPadsFadeOutOverTheirLastTenMilliseconds) {
  Voice v = note(25, 36);  // the 808 kick, 1.4 s
  const std::vector<float> s = render(v, static_cast<size_t>(1.5f * RATE));
  size_t last = s.size() - 1;
  while (last > 0 && s[last] == 0.0f) --last;
  // The voice clock runs a little slow against the frame count at this rate (rounding of
  // elapsed + dt), so the end lies a few dozen frames past 1.4 s of frames.
  EXPECT_GE(last, static_cast<size_t>(1.4f * RATE) - 2);
  EXPECT_LE(last, static_cast<size_t>(1.402f * RATE));
  float late = 0.0f, fade = 0.0f;
  for (size_t i = last - 900; i < last - 450; ++i) late = std::fmax(late, std::fabs(s[i]));
  for (size_t i = last - 40; i <= last; ++i) fade = std::fmax(fade, std::fabs(s[i]));
  EXPECT_GT(late, 0.0f);
  EXPECT_LT(fade, late * 0.15f);
}

TEST(Voice, TrapAndReggaetonStandardPadsDrawNoiseTwicePerFrame) {
  for (int kit : {30, 31}) {
    Voice v = note(kit, 49);
    uint32_t expect = v.noise_state;
    std::vector<float> out(100);
    render_voice_mono(v, out.data(), 100, 1.0f / RATE);
    for (int i = 0; i < 200; ++i) next_noise_state(expect);
    EXPECT_EQ(v.noise_state, expect) << kit;
  }
  Voice kick = note(24, 36);
  uint32_t expect = kick.noise_state;
  std::vector<float> out(100);
  render_voice_mono(kick, out.data(), 100, 1.0f / RATE);
  for (int i = 0; i < 100; ++i) next_noise_state(expect);
  EXPECT_EQ(kick.noise_state, expect);
}

}  // namespace
}  // namespace quivertane

namespace quivertane {
namespace {

// The flute's breath sines are kept by frame for the notes after the first; notes at two rates
// in turn overwrite each other's, and every note still follows the formulas computed directly.
// A breath sine taken from the other rate would be off by up to 0.02 (the reference renders
// state the accuracy; the phase's own rounding can differ by 3e-5 at a rare frame).
TEST(Voice, FluteBreathKeptAcrossNotesAndRates) {
  for (float rate : {44100.0f, 48000.0f, 44100.0f, 48000.0f}) {
    std::vector<float> fast, exact;
    for (bool scalar : {false, true}) {
      force_scalar_math(scalar);
      Voice v = make_voice(instruments::FLUTE, 60, 1.0f, 0, 0, HELD_UNTIL_RELEASED, false);
      (scalar ? exact : fast) = render(v, static_cast<size_t>(rate), rate);
    }
    force_scalar_math(false);
    double worst = 0.0;
    for (size_t i = 0; i < fast.size(); ++i) worst = std::max(worst, std::fabs(double(fast[i]) - double(exact[i])));
    EXPECT_LE(worst, 1e-3) << rate;
  }
}

}  // namespace
}  // namespace quivertane
