#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "analyzer/spectrum.h"

namespace quivertane {
namespace {

std::array<float, ANALYZER_FFT_SIZE> sine_on_bin(double bin) {
  std::array<float, ANALYZER_FFT_SIZE> x;
  for (size_t n = 0; n < x.size(); ++n)
    x[n] = static_cast<float>(std::sin(2.0 * M_PI * bin * static_cast<double>(n) / ANALYZER_FFT_SIZE));
  return x;
}

TEST(Spectrum, AFullScaleSineOnABinReadsZeroDecibels) {
  for (double bin : {10.0, 100.0, 1000.0, 2000.0}) {
    std::array<float, ANALYZER_BINS> m;
    samples_spectrum_db(sine_on_bin(bin), m);
    EXPECT_NEAR(m[static_cast<size_t>(bin)], 0.0f, 0.01f) << bin;
    EXPECT_LT(m[static_cast<size_t>(bin) + 3], -60.0f) << bin;  // the window's side lobes fall away
  }
}

TEST(Spectrum, TheRingIsReadNewestFourThousandOldestFirst) {
  // Written across the ring's end: the newest 4096 samples wrap around index 0.
  auto buffer = std::make_unique<AnalyzerBuffer>();
  const auto x = sine_on_bin(37.5);
  const uint64_t count = 3 * ANALYZER_RING + 1000;
  for (uint64_t k = 0; k < ANALYZER_FFT_SIZE; ++k)
    buffer->samples[(count - ANALYZER_FFT_SIZE + k) % ANALYZER_RING].store(x[k]);
  buffer->samples[(count - ANALYZER_FFT_SIZE - 1) % ANALYZER_RING].store(99.0f);  // older: left out
  buffer->write_count.store(count);
  std::array<float, ANALYZER_BINS> from_ring, direct;
  ring_spectrum_db(*buffer, from_ring);
  samples_spectrum_db(x, direct);
  EXPECT_EQ(from_ring, direct);
}

TEST(Spectrum, HannWindowIsBuiltOnceForEveryThread) {
  std::vector<const float*> seen(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = hann_window().data(); });
  for (auto& t : threads) t.join();
  for (const float* p : seen) EXPECT_EQ(p, hann_window().data());
  const auto& w = hann_window();
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_FLOAT_EQ(w[2048], 1.0f);
  EXPECT_FLOAT_EQ(w[1024], w[3072]);  // periodic: symmetric about the middle
}

TEST(Spectrum, TopFrequencyAndTilt) {
  struct Case {
    float rate, fmax;
  };
  for (const Case& c : {Case{44100, 20000}, Case{16000, 7840}, Case{0, 3920}, Case{4000, 3920}})
    EXPECT_FLOAT_EQ(analyzer_fmax(c.rate), c.fmax) << c.rate;
  EXPECT_NEAR(tilt_db({500, 500}), -4.5f, 1e-5f);
  EXPECT_NEAR(tilt_db({1000, 1000}), 0.0f, 1e-5f);
  EXPECT_NEAR(tilt_db({2000, 2000}), 4.5f, 1e-5f);
  EXPECT_NEAR(tilt_db({1000, 4000}), 4.5f, 1e-5f);  // the geometric centre counts
}

TEST(Spectrum, BandsTakeBins) {
  std::array<float, ANALYZER_BINS> rising, falling;
  for (size_t k = 0; k < ANALYZER_BINS; ++k) {
    rising[k] = static_cast<float>(k);
    falling[k] = -static_cast<float>(k);
  }
  // At 40960 Hz a bin is 10 Hz wide.
  struct Case {
    Band band;
    float rising, falling;
  };
  const Case cases[] = {
      {{100, 105}, 10.25f, -10.25f},       // under one bin: interpolated at the centre
      {{100, 135}, 13.0f, -10.0f},         // wider: the loudest whole bin inside
      {{104, 131}, 13.0f, -11.0f},         // ceil of the bottom, floor of the top
      {{20400, 20600}, 2047.0f, -2040.0f},  // the top stops at the last bin
      {{20470, 20475}, 2047.25f, -2047.25f},  // past the last bin the last two carry the line on
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(band_level(rising, c.band, 40960), c.rising, 1e-3f) << c.band.lo;
    EXPECT_NEAR(band_level(falling, c.band, 40960), c.falling, 1e-3f) << c.band.lo;
  }
  EXPECT_EQ(display_points(600), 300u);
  EXPECT_EQ(display_points(10), 8u);
  const Band first = display_band(0, 300, 20000), last = display_band(299, 300, 20000);
  EXPECT_FLOAT_EQ(first.lo, 20.0f);
  EXPECT_NEAR(last.hi, 20000.0f, 0.1f);
}

std::array<float, ANALYZER_BINS> flat(float db) {
  std::array<float, ANALYZER_BINS> m;
  m.fill(db);
  return m;
}

TEST(Spectrum, CurveRisesFastFallsSlowAndHoldFallsTwelveDecibelsASecond) {
  AnalyzerViewState s;
  const auto loud = flat(0), silent = flat(-180);
  for (int i = 0; i < 30; ++i) analyzer_step(s, loud, 8, 44100, 0.001f);  // 30 ms
  ASSERT_EQ(s.smoothed_db.size(), 8u);
  EXPECT_NEAR(s.smoothed_db[3], -80.0f * std::exp(-1.0f), 0.05f);  // 63 % of the step
  for (int i = 0; i < 500; ++i) analyzer_step(s, loud, 8, 44100, 0.001f);
  EXPECT_NEAR(s.smoothed_db[3], 0.0f, 0.01f);
  EXPECT_NEAR(s.hold_db[3], s.smoothed_db[3], 1e-6f);
  for (int i = 0; i < 22; ++i) analyzer_step(s, silent, 8, 44100, 0.01f);  // 220 ms
  // Silence counts as -90: the fall covers 63 % of the way there.
  EXPECT_NEAR(s.smoothed_db[3], -90.0f + 90.0f * std::exp(-1.0f), 0.1f);
  EXPECT_NEAR(s.hold_db[3], -12.0f * 0.22f, 0.01f);
  for (int i = 0; i < 100; ++i) analyzer_step(s, silent, 8, 44100, 0.1f);
  EXPECT_EQ(s.hold_db[3], -80.0f);  // never below the floor
  EXPECT_NEAR(s.smoothed_db[3], -90.0f, 0.01f);
  // A new width resets both curves.
  analyzer_step(s, loud, 9, 44100, 0.001f);
  EXPECT_EQ(s.hold_db.size(), 9u);
  EXPECT_GT(s.smoothed_db[0], -80.0f);
  EXPECT_LT(s.smoothed_db[0], -75.0f);
}

TEST(Spectrum, ANonFiniteLevelCountsAsTheBottomAndLeavesNoTrace) {
  EXPECT_EQ(analyzer_target(std::numeric_limits<float>::quiet_NaN()), -90.0f);
  EXPECT_EQ(analyzer_target(std::numeric_limits<float>::infinity()), -90.0f);
  EXPECT_EQ(analyzer_target(40.0f), 12.0f);
  AnalyzerViewState s;
  analyzer_step(s, flat(std::numeric_limits<float>::quiet_NaN()), 8, 44100, 0.016f);
  for (float v : s.smoothed_db) EXPECT_TRUE(std::isfinite(v));
  for (int i = 0; i < 100; ++i) analyzer_step(s, flat(-20), 8, 44100, 0.016f);
  EXPECT_NEAR(s.smoothed_db[0], -20.0f, 0.01f);
}

TEST(Spectrum, FramesAreAskedForWhileACurveStillMoves) {
  AnalyzerViewState s;
  s.smoothed_db.assign(8, -90.0f);
  s.hold_db.assign(8, -80.0f);
  EXPECT_FALSE(analyzer_wants_frame(s));
  s.hold_db[5] = -50.0f;  // a hold value still falling keeps the frames coming
  EXPECT_TRUE(analyzer_wants_frame(s));
  s.hold = false;
  EXPECT_FALSE(analyzer_wants_frame(s));
  s.smoothed_db[2] = -79.0f;
  EXPECT_TRUE(analyzer_wants_frame(s));
}

TEST(Spectrum, Readouts) {
  const float fmax = analyzer_fmax(44100);
  EXPECT_EQ(frequency_text(frequency_at(0, fmax)) + "  " + note_text(frequency_at(0, fmax)), "20 Hz  D#0");
  EXPECT_EQ(frequency_text(1000) + "  " + note_text(1000), "1.00 kHz  B5");
  EXPECT_EQ(analyzer_readout(440, -23.4f), "440 Hz  A4  -23.4 dB");
  EXPECT_EQ(note_text(7.5f), "B-2");  // below key 0: the name wraps, the octave goes on down
  EXPECT_NEAR(frequency_x(440, fmax, 600) / 600, std::log(22.0f) / std::log(1000.0f), 1e-6f);
}

}  // namespace
}  // namespace quivertane
