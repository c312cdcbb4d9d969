/*
 * Checks the mixer's knob arithmetic and the strip layout helpers as plain functions, with no
 * frame drawn. knob_update changes a value in place, either from a vertical drag in pixels or, on
 * a double click, back to its reset value, and returns whether the value changed; the other
 * helpers produce readout text, knob position, arc points and column sizes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "mixer/knob.h"
#include "mixer/strip.h"

namespace quivertane {
namespace {

const KnobSpec& mid_freq() { return EQUALIZER_KNOBS[2]; }

TEST(Knob, DragStepsAndEnds) {
  struct Case {
    KnobSpec spec;
    float start, dy, expected;
    bool changed;
  };
  // A full sweep is 160 px, and up is negative dy. Low spans -15 to 15 dB, so -80 px takes -15 to
  // 0; Thresh goes from -60 to -30; Feedback drops from 0.9 by half its range, to 0.45. From 10
  // dB, -80 px is held at 15, and a move that leaves the value as it was returns false.
  const Case cases[] = {
      {gain_knob("Low"), -15, -80, 0, true},             // 80 px: half the range
      {COMPRESSOR_KNOBS[0], -60, -80, -30, true},         // Thresh
      {DELAY_KNOBS[1], 0.9f, 80, 0.45f, true},            // Feedback, dragged down
      {gain_knob("Low"), 10, -80, 15, true},              // stops at the end
      {gain_knob("Low"), 15, -8, 15, false},              // and stays there
      {COMPRESSOR_KNOBS[1], 1, 8, 1, false},              // Ratio at its bottom
  };
  for (const Case& c : cases) {
    float v = c.start;
    EXPECT_EQ(knob_update(c.spec, v, c.dy, false), c.changed) << c.spec.label << " " << c.start;
    EXPECT_NEAR(v, c.expected, 1e-5f) << c.spec.label << " " << c.start;
  }
  // Mid freq works on the logarithm: 80 px up multiplies by 5, 160 px by 25.
  float f = 200;
  EXPECT_TRUE(knob_update(mid_freq(), f, -80, false));
  EXPECT_NEAR(f, 1000.0f, 0.01f);
  f = 200;
  knob_update(mid_freq(), f, -160, false);
  EXPECT_NEAR(f, 5000.0f, 0.01f);
  f = 1000;
  // Five 8 px steps make 40 px, a quarter sweep: 1000 times the fourth root of 25 is 2236.07, the
  // same as one drag of 40 px.
  for (int i = 0; i < 5; ++i) knob_update(mid_freq(), f, -8, false);
  EXPECT_NEAR(f, 2236.07f, 0.05f);
}

TEST(Knob, DoubleClickResetsOnlyAwayFromTheResetValue) {
  float v = 4;
  EXPECT_TRUE(knob_update(gain_knob("Mid"), v, 0, true));
  EXPECT_EQ(v, 0.0f);
  EXPECT_FALSE(knob_update(gain_knob("Mid"), v, 0, true));
  float f = 3000;
  EXPECT_TRUE(knob_update(mid_freq(), f, 0, true));
  EXPECT_NEAR(f, 1000.0f, 0.01f);
}

TEST(Knob, ValueTexts) {
  struct Case {
    KnobSpec spec;
    float value;
    const char* text;
  };
  const Case cases[] = {
      {gain_knob("Low"), 0, "+0.0 dB"},       {gain_knob("Low"), -15, "-15.0 dB"},
      {gain_knob("Low"), 15, "+15.0 dB"},     {DELAY_KNOBS[1], 0.9f, "90%"},
      {COMPRESSOR_KNOBS[1], 20, "20.0:1"},    {COMPRESSOR_KNOBS[0], -18, "-18 dB"},
      {COMPRESSOR_KNOBS[4], 24, "24.0 dB"},   {DELAY_KNOBS[0], 350, "350 ms"},
      {REVERB_KNOBS[0], 0.25f, "25%"},        {mid_freq(), 200, "200 Hz"},
      {mid_freq(), 1000, "1.0 kHz"},          {mid_freq(), 5000, "5.0 kHz"},
      {mid_freq(), 999.5f, "1000 Hz"},        {mid_freq(), 999.99f, "1000 Hz"},
  };
  // 999.5 and 999.99 print as "1000 Hz" and not "1.0 kHz", even though the number rounds to 1000.
  for (const Case& c : cases) EXPECT_EQ(knob_value_text(c.spec, c.value), c.text) << c.spec.label;
}

TEST(Knob, PositionAndArc) {
  EXPECT_EQ(knob_fraction(gain_knob("Low"), -15), 0.0f);
  EXPECT_EQ(knob_fraction(gain_knob("Low"), 15), 1.0f);
  // On the log scale 1000 Hz sits halfway between 200 and 5000, because log 5 over log 25 is 0.5.
  EXPECT_NEAR(knob_fraction(mid_freq(), 1000), std::log(5.0f) / std::log(25.0f), 1e-6f);
  const auto arc = knob_arc_points(KNOB_START_ANGLE, KNOB_START_ANGLE + KNOB_SWEEP, {100, 100}, 18);
  EXPECT_NEAR(arc[0].x, 100 - 18 / std::sqrt(2.0f), 1e-4f);  // lower left
  EXPECT_NEAR(arc[0].y, 100 + 18 / std::sqrt(2.0f), 1e-4f);
  EXPECT_NEAR(arc[16].y, 82.0f, 1e-4f);  // straight up in the middle
  EXPECT_NEAR(arc[32].x, 100 + 18 / std::sqrt(2.0f), 1e-4f);  // lower right
  const auto short_arc = knob_arc_points(KNOB_START_ANGLE, KNOB_START_ANGLE + 0.01f, {0, 0}, 18);
  // The point count stays at 33 even for a sweep of 0.01 radians.
  EXPECT_EQ(short_arc.size(), 33u);
}

TEST(Strip, ShortNamesAndColumnWidths) {
  EXPECT_EQ(strip_short_name("Grand Piano"), "Grand Pia");
  EXPECT_EQ(strip_short_name("Synth Bas"), "Synth Bas");
  EXPECT_EQ(strip_short_name(""), "");
  // The cut keeps nine Unicode scalars, so accented letters and emoji, several bytes each, stay
  // whole.
  EXPECT_EQ(strip_short_name("\u00c9l\u00e9phant \u00e0 cordes"), "\u00c9l\u00e9phant ");  // scalars, not bytes
  EXPECT_EQ(strip_short_name("\U0001F3B9\U0001F3B9\U0001F3B9\U0001F3B9\U0001F3B9\U0001F3B9\U0001F3B9\U0001F3B9\U0001F3B9x"),
            "\U0001F3B9\U0001F3B9\U0001F3B9\U0001F3B9\U0001F3B9\U0001F3B9\U0001F3B9\U0001F3B9\U0001F3B9");
  EXPECT_EQ(strips_column_width(1, 1000), 78.0f);
  EXPECT_FLOAT_EQ(strips_column_width(1, 200), 60.0f);
  EXPECT_EQ(strips_column_width(100, 1000), 300.0f);
  EXPECT_EQ(strips_column_width(1, NAN), 78.0f);
  EXPECT_EQ(master_column_width(800), 272.0f);
  EXPECT_EQ(master_column_width(1200), 340.0f);
}

}  // namespace
}  // namespace quivertane
