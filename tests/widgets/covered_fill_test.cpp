/*
 * Checks that uncovered_parts subtracts covering rectangles from an area and returns what is left
 * as pixel-aligned rectangles, and that solid_interior gives the two rectangles a rounded fill
 * surely paints.
 */
#include <gtest/gtest.h>

#include <vector>

#include "widgets/covered_fill.h"

namespace quivertane {
namespace {

TEST(CoveredFill, TheAreaLessWhatCoversItOnWholePixels) {
  struct Case {
    const char* what;
    Rect area;
    std::vector<Rect> covered;
    std::vector<Rect> parts;
  };
  // The area is widened outward to whole pixels while covers shrink inward, so cover 2.5..7.9 by
  // 3.2..6.9 holds only x 3..7 and y 4..6. Parts come band by band from top to bottom, left to
  // right within a band, and bands with the same gaps merge.
  const Case cases[] = {
      {"nothing covers it: the area, widened to whole pixels", {0.5f, 1, 10, 9.5f}, {}, {{0, 1, 10, 10}}},
      {"a hole in the middle: a band above, the two sides, a band below",
       {0, 0, 10, 10},
       {{2, 3, 8, 6}},
       {{0, 0, 10, 3}, {0, 3, 2, 6}, {8, 3, 10, 6}, {0, 6, 10, 10}}},
      {"a cover off whole pixels counts only the pixels it holds",
       {0, 0, 10, 10},
       {{2.5f, 3.2f, 7.9f, 6.9f}},
       {{0, 0, 10, 4}, {0, 4, 3, 6}, {7, 4, 10, 6}, {0, 6, 10, 10}}},
      {"covers past the edges, overlapping each other: the rest of the area",
       {0, 0, 10, 10},
       {{-5, -5, 6, 4}, {4, 2, 20, 4}},
       {{6, 0, 10, 2}, {0, 4, 10, 10}}},
      {"side by side: one gap between them", {0, 0, 10, 4}, {{0, 0, 4, 4}, {6, 0, 10, 4}}, {{4, 0, 6, 4}}},
      {"bands with the same gaps come out as one part",
       {0, 0, 10, 10},
       {{0, 0, 5, 3}, {0, 3, 5, 10}},
       {{5, 0, 10, 10}}},
      {"wholly covered: nothing", {0, 0, 10, 10}, {{0, 0, 10, 10}}, {}},
      {"a cover thinner than a pixel's centre: nothing covered", {0, 0, 4, 4}, {{1.6f, 0, 2.4f, 4}}, {{0, 0, 4, 4}}},
  };
  for (const Case& c : cases) EXPECT_EQ(uncovered_parts(c.area, c.covered), c.parts) << c.what;
}

TEST(CoveredFill, ARoundedFillIsSolidInsideItsRimAndClearOfItsCorners) {
  // For (10, 20, 110, 70) with radius 12, the rim takes 2 off each side and the corners 12 more: y
  // 34..56 for the full-width part, x 24..96 for the full-height part.
  const std::array<Rect, 2> solid = solid_interior({10, 20, 110, 70}, 12);
  EXPECT_EQ(solid[0], (Rect{12, 34, 108, 56}));  // full width, between the corners
  EXPECT_EQ(solid[1], (Rect{24, 22, 96, 68}));   // full height, between the corners
  // Without rounding, only the rim.
  EXPECT_EQ(solid_interior({0, 0, 10, 10}, 0)[0], (Rect{2, 2, 8, 8}));
}

}  // namespace
}  // namespace quivertane
