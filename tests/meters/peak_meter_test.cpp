/*
 * Tests the peak meter through its free functions. meter_step moves the level down 20 dB a second
 * when decay is on, and sets it to the value when it is off. The held peak waits 1.5 s, then falls
 * 15 dB a second but not below the level. The clip lamp latches until reset_meter. The tests also
 * cover the colour zones, the hover text and a store lookup that must not create the peak map.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "meters/peak_meter.h"

namespace quivertane {
namespace {

// Steps a meter through `seconds` of a steady value in frames of 10 ms from `now`.
double run(MeterPeak& p, float value, bool decay, double now, double seconds) {
  // lround turns seconds into a whole number of 10 ms frames (1.49 s gives 149), so rounding error
  // in the division cannot add or drop a frame.
  for (int i = 0; i < std::lround(seconds / 0.01); ++i) {
    now += 0.01;
    meter_step(p, value, decay, now, 0.01f);
  }
  return now;
}

TEST(PeakMeter, MasterLevelFallsTwentyDecibelsASecond) {
  MeterPeak p;
  meter_step(p, 1.0f, true, 0, 0.01f);
  // 100 frames of silence after 0 dB should leave the level at -20 dB.
  run(p, 0.0f, true, 0, 1.0);
  EXPECT_NEAR(meter_db(p.level), -20.0f, 0.01f);
  MeterPeak track;  // without decay the level is the value itself
  meter_step(track, 0.5f, false, 0, 0.01f);
  meter_step(track, 0.1f, false, 0.01, 0.01f);
  EXPECT_EQ(track.level, 0.1f);
}

TEST(PeakMeter, HeldPeakWaitsThenFallsFifteenDecibelsASecondToTheLevel) {
  MeterPeak p;
  meter_step(p, 0.5f, false, 0, 0.01f);
  EXPECT_NEAR(p.held_db, -6.02f, 0.01f);
  // 1.49 s is just under the 1.5 s hold, so the peak stays at 20·log10(0.5) ≈ -6.02 dB.
  double now = run(p, 0.0f, false, 0, 1.49);
  EXPECT_NEAR(p.held_db, -6.02f, 0.01f);  // still waiting
  now = run(p, 0.0f, false, now, 1.01);
  EXPECT_NEAR(p.held_db, -6.02f - 15.0f, 0.2f);
  EXPECT_TRUE(meter_wants_frame(p));
  // It never falls below the current level, and stops asking for frames there.
  now = run(p, 1e-4f, false, now, 5.0);
  // 1e-4 is -80 dB, the level the falling peak stops at.
  EXPECT_NEAR(p.held_db, -80.0f, 0.01f);
  EXPECT_FALSE(meter_wants_frame(p));
  // Silence from 0 dB: 1.5 s held, then 100 dB at 15 dB/s to stop asking for frames.
  MeterPeak q;
  meter_step(q, 1.0f, false, 0, 0.01f);
  // Stopping 0.1 s short of the end means frames are still wanted; the next 0.2 s passes it.
  now = run(q, 0.0f, false, 0, 1.5 + 100.0 / 15.0 - 0.1);
  EXPECT_TRUE(meter_wants_frame(q));
  run(q, 0.0f, false, now, 0.2);
  EXPECT_FALSE(meter_wants_frame(q));
}

TEST(PeakMeter, LampLatchesUntilReset) {
  MeterPeak p;
  meter_step(p, 0.99f, false, 0, 0.01f);
  EXPECT_FALSE(p.clipped);
  meter_step(p, 1.0f, false, 0.01, 0.01f);
  run(p, 0.0f, false, 0.01, 5.0);
  EXPECT_TRUE(p.clipped);
  reset_meter(p);
  EXPECT_FALSE(p.clipped);
  EXPECT_EQ(p.held_db, -120.0f);
}

TEST(PeakMeter, ZonesAndTexts) {
  const auto half = meter_bars(meter_db(0.5f));
  ASSERT_EQ(half.size(), 2u);
  EXPECT_EQ(half[0].colour, (Rgba{52, 199, 89}));
  EXPECT_FLOAT_EQ(half[0].to, 0.8f);
  EXPECT_EQ(half[1].colour, (Rgba{255, 204, 0}));
  // The yellow bar ends at the peak's place on a 60 dB scale: (60 - 6.02) / 60 ≈ 0.90.
  EXPECT_NEAR(half[1].to, (60 - 6.0206f) / 60, 1e-5f);
  const auto full = meter_bars(0);
  ASSERT_EQ(full.size(), 3u);
  EXPECT_FLOAT_EQ(full[2].from, 0.95f);
  EXPECT_FLOAT_EQ(full[2].to, 1.0f);
  EXPECT_TRUE(meter_bars(-120).empty());
  EXPECT_EQ(meter_hover_text(meter_db(0.5f)), "Peak: -6.0 dBFS - click to reset");
  EXPECT_EQ(meter_hover_text(0), "Peak: +0.0 dBFS - click to reset");
  EXPECT_EQ(meter_hover_text(-120), "Peak: -\u221e dBFS");
  EXPECT_EQ(highest_peak_text(-3.21f), "-3.2 dB");
}

TEST(PeakMeter, HeldPeakLooksUpWithoutCreating) {
  WidgetStore store;
  EXPECT_EQ(held_peak(store, MASTER_LEFT_METER), -120.0f);
  // The lookup must not have created the peak map in the store.
  EXPECT_FALSE(store.get<MeterPeakMapPtr>(METER_PEAKS_ID));
  meter_peak_map(store)[MASTER_LEFT_METER].held_db = -3;
  EXPECT_EQ(held_peak(store, MASTER_LEFT_METER), -3.0f);
  EXPECT_EQ(held_peak(store, MASTER_RIGHT_METER), -120.0f);
  EXPECT_EQ(meter_peak_map(store).size(), 1u);
}

}  // namespace
}  // namespace quivertane
