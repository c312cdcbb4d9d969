/*
 * Checks the shapes category_icon_shapes builds for a 34 px tile, each test reading exact
 * coordinates off the icon box inside the tile. Shape 0 is always the tinted tile and the shapes
 * after it draw the category's glyph, so the tests index from 1. Instruments are picked by number,
 * one per category where a glyph is checked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "widgets/category_icons.h"

namespace quivertane {
namespace {

const Rect SQUARE{100, 200, 134, 234};  // centre (117, 217); w = 19.04, h = 15.64

// Every instrument must yield the tile plus at least one glyph shape, and any two instruments of
// one category must produce identical shape lists.
TEST(CategoryIcons, OneIconPerCategoryOnATintedTile) {
  for (int id = 0; id < INSTRUMENT_COUNT; ++id) {
    const auto shapes = category_icon_shapes(SQUARE, static_cast<InstrumentId>(id));
    ASSERT_GE(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].points, (std::vector<Point>{{100, 200}, {134, 234}}));
    EXPECT_EQ(shapes[0].radius, 10);
    EXPECT_EQ(shapes[0].color.a, 40);
    for (int other = 0; other < INSTRUMENT_COUNT; ++other) {
      const auto o = static_cast<InstrumentId>(other);
      if (instrument_category(o) == instrument_category(static_cast<InstrumentId>(id))) {
        EXPECT_EQ(category_icon_shapes(SQUARE, o), shapes);
      }
    }
  }
  // Drums & Percussion wear the Keys blue.
  EXPECT_EQ(category_color(8), category_color(0));
  // Instrument 24 draws its glyph in opaque blue, and its tile is the same blue at alpha 40.
  EXPECT_EQ(category_icon_shapes(SQUARE, 24)[1].color, (Rgba{0, 122, 255}));
  EXPECT_EQ(category_icon_shapes(SQUARE, 24)[0].color, with_alpha({0, 122, 255}, 40));
}

TEST(CategoryIcons, KeysBarsAndOrganPipes) {
  // The glyph box is 56 % of the tile wide and 46 % tall: 19.04 by 15.64 on a 34 px side.
  const float w = 0.56f * 34, h = 0.46f * 34;
  const auto keys = category_icon_shapes(SQUARE, 0);
  ASSERT_EQ(keys.size(), 4u);
  // The first key starts at 117 - 9.52 + 0.8 = 108.28 and the last ends at 125.72, with gaps of
  // 1.6 between the three keys.
  EXPECT_NEAR(keys[1].points[0].x, 117 - w / 2 + 0.8f, 1e-4);  // inset 0.8 from the box
  EXPECT_NEAR(keys[3].points[1].x, 117 + w / 2 - 0.8f, 1e-4);
  for (int i = 1; i < 3; ++i) EXPECT_NEAR(keys[i + 1].points[0].x - keys[i].points[1].x, 1.6f, 1e-4);
  const auto organ = category_icon_shapes(SQUARE, 2);
  ASSERT_EQ(organ.size(), 5u);
  // Pipe heights as fractions of h, so the tallest pipe spans 15.64 and they all stand on y =
  // 224.82.
  const float heights[4] = {0.55f, 0.85f, 1.0f, 0.7f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(organ[i + 1].points[1].y, 217 + h / 2);  // one base line
    EXPECT_NEAR(organ[i + 1].points[1].y - organ[i + 1].points[0].y, heights[i] * h, 1e-4);
  }
}

TEST(CategoryIcons, WavesStartWhereTheirFunctionsDo) {
  const float h = 0.46f * 34;
  const struct {
    InstrumentId id;
    float start_y;
  } cases[] = {{3, 217 + h / 2}, {4, 217}, {5, 217}, {6, 217}};  // saw, sine, decay, slow
  for (const auto& c : cases) {
    const auto shapes = category_icon_shapes(SQUARE, c.id);
    // 25 points make 24 steps across the box, starting at its left edge x = 107.48.
    ASSERT_EQ(shapes[1].points.size(), 25u);
    EXPECT_NEAR(shapes[1].points[0].y, c.start_y, 1e-4) << int(c.id);
    EXPECT_NEAR(shapes[1].points[0].x, 117 - 0.56f * 34 / 2, 1e-4);
  }
  // The saw jumps back at the middle; the shifted pad wave starts at sin(1.2) above the centre.
  const auto saw = category_icon_shapes(SQUARE, 3)[1].points;
  // Point 11 sits at phase 22/24, about 6.52 above the centre, and point 12 drops to the bottom,
  // 224.82.
  EXPECT_NEAR(saw[11].y, 217 - (2 * (22.0f / 24) - 1) * h / 2, 1e-4);
  EXPECT_NEAR(saw[12].y, 217 + h / 2, 1e-4);
  const auto pad = category_icon_shapes(SQUARE, 6);
  ASSERT_EQ(pad.size(), 3u);
  // sin(1.2) is about 0.932, so the second wave starts near y = 209.71.
  EXPECT_NEAR(pad[2].points[0].y, 217 - std::sin(1.2f) * h / 2, 1e-4);
  EXPECT_EQ(pad[2].color, (Rgba{41, 90, 113, 115}));  // (90, 200, 250) faded to 45 %
}

TEST(CategoryIcons, BellHornAndDrum) {
  const float w = 0.56f * 34, h = 0.46f * 34;
  const auto bell = category_icon_shapes(SQUARE, 7);
  ASSERT_EQ(bell.size(), 3u);
  // The bell is an outline circle of radius 7.82 with a filled disc after it.
  EXPECT_EQ(bell[1].kind, IconShape::Kind::Circle);
  EXPECT_FLOAT_EQ(bell[1].radius, h / 2);
  EXPECT_EQ(bell[2].kind, IconShape::Kind::Disc);
  const auto horn = category_icon_shapes(SQUARE, 22);
  EXPECT_EQ(horn[1].kind, IconShape::Kind::ClosedPolyline);
  // The horn is one closed outline of six points; its third point reaches the box's right edge,
  // 126.52.
  EXPECT_EQ(horn[1].points.size(), 6u);
  EXPECT_FLOAT_EQ(horn[1].points[2].x, 117 + w / 2);
  const auto drum = category_icon_shapes(SQUARE, 24);
  ASSERT_EQ(drum.size(), 4u);
  // The drum body is 0.62 h = 9.70 tall, centred 0.18 h below the centre, at 219.82.
  EXPECT_NEAR(drum[1].points[1].y - drum[1].points[0].y, 0.62f * h, 1e-4);
  EXPECT_NEAR((drum[1].points[0].y + drum[1].points[1].y) / 2, 217 + 0.18f * h, 1e-4);
  EXPECT_EQ(drum[2].points, (std::vector<Point>{{117 - 0.35f * w, 217 - 0.55f * h}, {117 + 0.05f * w, 217 - 0.02f * h}}));
}

}  // namespace
}  // namespace quivertane
