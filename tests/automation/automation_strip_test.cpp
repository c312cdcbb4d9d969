/*
 * Checks the pure helpers behind automation strips, plus the app-level edit functions. Values map
 * to y and back with clamping, a magnet pulls values toward 0, 0.5 and 1, a hit test picks the
 * nearest point, and dragging keeps a point between its neighbours. The app functions add and
 * remove volume-lane points, each as one undo step, and mirror the project into the engine. STRIP
 * and AXIS fix one strip geometry and one beat-to-x mapping for all cases.
 */
#include <gtest/gtest.h>

#include <vector>

#include "automation/automation_strip.h"
#include "edit/automation_edit.h"
#include "edit/undo.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

// Row top 0: the strip spans 74..112, values 0..1 from y 103 up to y 83.
const AutomationStrip STRIP = automation_strip(0);
const AutomationAxis AXIS{250, 0, 10};  // beat b at x 250 + 10 b

TEST(AutomationStrip, ValuesAndHeights) {
  EXPECT_EQ(STRIP.value_top(), 83);
  EXPECT_EQ(STRIP.value_bottom(), 103);
  // 0.25 lies a quarter of the way up the 20-pixel value range: 103 - 5 = 98; value 2 clamps to
  // the top, 83.
  EXPECT_EQ(automation_y_of_value(STRIP, 0.25f), 98);
  EXPECT_EQ(automation_y_of_value(STRIP, 2), 83);
  EXPECT_EQ(automation_value_at_y(STRIP, 60), 1);   // above the strip
  EXPECT_EQ(automation_value_at_y(STRIP, 130), 0);  // below it
  // y 93 is halfway between 103 and 83, so the value is 0.5.
  EXPECT_EQ(automation_value_at_y(STRIP, 93), 0.5f);
}

TEST(AutomationStrip, Magnet) {
  // 0.029 snaps to 0 while 0.03 stays; 0.471 and 0.52 snap to 0.5; 0.975 snaps to 1; 0.9 stays;
  // -0.01 becomes 0.
  const std::pair<float, float> cases[] = {{0.029f, 0}, {0.03f, 0.03f}, {0.52f, 0.5f}, {0.471f, 0.5f},
                                           {0.975f, 1}, {0.9f, 0.9f},   {-0.01f, 0}};
  for (auto [in, out] : cases) EXPECT_EQ(automation_magnet(in, false), out) << in;
  // True as the second argument turns the magnet off, so 0.51 comes back unchanged.
  EXPECT_EQ(automation_magnet(0.51f, true), 0.51f);
}

TEST(AutomationStrip, HitsTheNearestPointAndTheEarlierOnATie) {
  // Points at x 260 and 270, both at value 0.5 (y 93).
  const std::vector<AutomationPoint> points = {{1, 0.5f}, {2, 0.5f}, {10, 0}};
  struct Case {
    float x, y;
    std::optional<size_t> hit;
  };
  // At y 93, x 262 is nearer 260, x 268 nearer 270, and x 265 is equally far from both. A point
  // hits at 9 pixels below but not at 9.5. The point at beat 10, value 0 sits at (350, 103).
  const Case cases[] = {
      {262, 93, 0}, {268, 93, 1}, {265, 93, 0},  // a tie: the lower index
      {260, 102, 0}, {260, 102.5f, std::nullopt}, {350, 103, 2}, {300, 93, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(hit_automation_point(points, STRIP, AXIS, c.x, c.y), c.hit) << c.x << "," << c.y;
  EXPECT_EQ(hit_automation_point({}, STRIP, AXIS, 260, 93), std::nullopt);
}

TEST(AutomationStrip, DraggedPointsKeepBetweenTheirNeighbours) {
  struct Case {
    size_t point;
    Beat beat, expected;
  };
  // With neighbours at 2, 4 and 6, point 1 dragged to 9 stops at 6 and dragged to 0.5 stops at 2.
  // The last point goes freely to 40, the first stops at 0 rather than -3, and a move to 4 stays
  // at 4.
  const Case cases[] = {{1, 9, 6}, {1, 0.5, 2}, {2, 40, 40}, {0, -3, 0}, {1, 4, 4}};
  for (const auto& c : cases) {
    std::vector<AutomationPoint> points = {{2, 0.1f}, {4, 0.2f}, {6, 0.3f}};
    ASSERT_TRUE(drag_automation_point(points, c.point, c.beat, 0.7f));
    EXPECT_EQ(points[c.point].beat, c.expected) << c.point << " to " << c.beat;
    EXPECT_EQ(points[c.point].value, 0.7f);
  }
  std::vector<AutomationPoint> points;
  // Dragging an index in an empty vector fails and reports false.
  EXPECT_FALSE(drag_automation_point(points, 0, 1, 1));
}

TEST(AutomationEdit, ClickAddsRightClickRemovesEachOneUndo) {
  Project p;
  p.tracks.push_back(new_track("Keys", instruments::GRAND_PIANO, 0));
  p.tracks[0].automation_lanes.push_back({"pan", {{0, 0.2f}}});
  auto app = test::make_test_app(std::move(p));
  // Track 1 does not exist, so no point is added and no undo step is pushed.
  EXPECT_FALSE(add_automation_point_by_click(*app, 1, 0, 0.5f));
  EXPECT_FALSE(remove_automation_point(*app, 0, 0));  // no volume lane yet: the pan lane is not it
  EXPECT_TRUE(app->undo_stack.empty());

  ASSERT_TRUE(add_automation_point_by_click(*app, 0, 4, 0.5f));
  EXPECT_EQ(app->status, "Automation point added (right-click a point to delete it).");
  const AutomationLane* lane = volume_lane(app->project.tracks[0]);
  ASSERT_NE(lane, nullptr);
  EXPECT_EQ(lane->points, (std::vector<AutomationPoint>{{4, 0.5f}}));
  // The new volume lane is added after the existing pan lane, which stays first.
  EXPECT_EQ(app->project.tracks[0].automation_lanes[0].name, "pan");

  app->status = "kept";
  ASSERT_TRUE(remove_automation_point(*app, 0, 0));
  EXPECT_TRUE(volume_lane(app->project.tracks[0])->points.empty());
  EXPECT_EQ(app->status, "kept");
  // The removal also reaches the engine's copy of the project.
  EXPECT_TRUE(volume_lane(app->audio_output.engine->project->tracks[0])->points.empty());
  // Removing from an already empty lane fails, so only the add and the first removal count.
  EXPECT_FALSE(remove_automation_point(*app, 0, 0));
  EXPECT_EQ(app->undo_stack.size(), 2u);
  undo(*app);
  // Undo restores the removed point.
  EXPECT_EQ(volume_lane(app->project.tracks[0])->points.size(), 1u);
}

}  // namespace
}  // namespace quivertane
