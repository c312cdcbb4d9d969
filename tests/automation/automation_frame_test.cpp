/*
 * Drives whole timeline frames with simulated pointer input to check how the automation strip
 * under each track row edits that track's volume lane. The fixture reads a lane with points and
 * replaces a track's lanes with set_points, while click, drag and pointer from the timeline frame
 * fixture feed the pointer frame by frame. Each test checks the resulting points, the status line,
 * the undo stack, the engine's copy of the project, and the hover, ghost and cursor state that the
 * strip keeps in the temporary widget store. A press, moves and a release form one gesture, so the
 * order of pointer calls matters.
 */
#include <gtest/gtest.h>

#include "automation/automation_strips.h"
#include "edit/automation_edit.h"
#include "edit/undo.h"
#include "mcp/json_io.h"
#include "mcp/tools.h"
#include "support/timeline_frame.h"

namespace quivertane {
namespace {

struct AutomationFrameTest : test::TimelineFrameTest {
  // Returns an empty vector when the track has no volume lane yet, so tests can compare against {}
  // before any point exists.
  std::vector<AutomationPoint> points(size_t t) const {
    const AutomationLane* lane = volume_lane(app->project.tracks[t]);
    return lane ? lane->points : std::vector<AutomationPoint>{};
  }
  // Replaces every lane of the track with a single volume lane, dropping any others, so each case
  // starts from exactly these points without touching the undo stack.
  void set_points(size_t t, std::vector<AutomationPoint> p) { app->project.tracks[t].automation_lanes = {{"volume", std::move(p)}}; }
};

TEST_F(AutomationFrameTest, AClickAddsAPointAndARightClickRemovesIt) {
  // Kept so the later check can show that the click went to the strip and not to the clip lane
  // beneath it.
  const Selection selected = app->selection;
  click(x(10.2), strip_y(1, 0.5f));  // snapped to the half beat
  EXPECT_EQ(points(1), (std::vector<AutomationPoint>{{10, 0.5f}}));
  EXPECT_EQ(app->status, "Automation point added (right-click a point to delete it).");
  EXPECT_EQ(app->current_track, 1u);
  EXPECT_EQ(app->selection, selected);  // the strip took the click, not the lane under it
  EXPECT_EQ(app->undo_stack.size(), 1u);

  app->status = "kept";
  // A right-click (button 1) a few pixels off the point at beat 10 still hits it; deleting leaves
  // the status as it was but still pushes an undo step.
  click(x(10) + 3, strip_y(1, 0.5f) + 2, 1);
  EXPECT_TRUE(points(1).empty());
  EXPECT_EQ(app->status, "kept");
  EXPECT_EQ(app->undo_stack.size(), 2u);
  // A right-click on an empty spot pushes no undo step, so the stack stays at 2.
  click(x(12), strip_y(1, 0.5f), 1);  // nothing there: nothing happens
  EXPECT_EQ(app->undo_stack.size(), 2u);

  ImGui::GetIO().KeyAlt = true;
  // With Alt held, beat 10.25 is not snapped to the half beat and the value stays at 0.6 within
  // 1e-6.
  click(x(10.25), strip_y(1, 0.6f));  // the toolkit keeps the pointer on whole points
  ImGui::GetIO().KeyAlt = false;
  ASSERT_EQ(points(1).size(), 1u);
  EXPECT_EQ(points(1)[0].beat, 10.25);
  EXPECT_NEAR(points(1)[0].value, 0.6f, 1e-6);
}

TEST_F(AutomationFrameTest, ADragOnAnEmptySpotMakesAPointAndMovesItInOneUndoStep) {
  // The press at beat 4 creates the point and the drag carries it to beat 6; ending 40 pixels
  // above the strip clamps the value to 1.
  drag(x(4), strip_y(0, 0.2f), x(6), strip_y(0, 0.2f) - 40);  // ends above the strip: value 1
  EXPECT_EQ(points(0), (std::vector<AutomationPoint>{{6, 1}}));
  EXPECT_EQ(app->undo_stack.size(), 1u);
  // The engine's project copy must hold the same lanes once the gesture ends.
  EXPECT_EQ(app->audio_output.engine->project->tracks[0].automation_lanes, app->project.tracks[0].automation_lanes);
  // A single undo removes both the creation and the move.
  undo(*app);
  EXPECT_TRUE(points(0).empty());
}

TEST_F(AutomationFrameTest, ADraggedPointStopsAtItsNeighboursAndAtBeatZero) {
  struct Case {
    Beat from, to;
    float to_value;
    AutomationPoint moved;
  };
  // Points sit at beats 2 and 8; each case drags one of them and gives where it must end up.
  const Case cases[] = {
      {2, 12, 0.5f, {8, 0.5f}},  // not past its right neighbour
      {8, 1, 0.5f, {2, 0.5f}},   // nor its left one
      {8, 20, -1, {20, 0}},      // the last point goes anywhere later; below the strip is 0
      {2, -1, 0.8f, {0, 0.8f}},  // never before beat 0
  };
  for (const Case& c : cases) {
    set_points(0, {{2, 0.5f}, {8, 0.5f}});
    // Read before each case because set_points leaves the stack alone, so each drag must add
    // exactly one step.
    const size_t undo_before = app->undo_stack.size();
    drag(x(c.from), strip_y(0, 0.5f), x(c.to), strip_y(0, c.to_value));
    const std::vector<AutomationPoint> p = points(0);
    ASSERT_EQ(p.size(), 2u) << c.from << " to " << c.to;
    // A drag starting at beat 2 moves the first point, one starting at beat 8 the second.
    EXPECT_EQ(p[c.from == 2 ? 0 : 1], c.moved) << c.from << " to " << c.to;
    EXPECT_EQ(app->undo_stack.size(), undo_before + 1);
  }
}

TEST_F(AutomationFrameTest, ADragEndsUntouchedWhenTheProjectChangesUnderIt) {
  set_points(0, {{4, 0.5f}});
  set_points(1, {{4, 0.5f}});
  pointer(x(4), strip_y(0, 0.5f), false);
  pointer(x(4), strip_y(0, 0.5f), true);
  // The point of track 0 is pressed and moved to beat 6 while the button is still down.
  pointer(x(6), strip_y(0, 0.5f), true);
  ASSERT_EQ(points(0)[0].beat, 6);
  // The assistant deletes the dragged track: its row now shows the next track's points.
  ASSERT_TRUE(call_tool(*app, "delete_track", parse_json_text(R"({"track":0})").value()).ok());
  // The drag continues after track 0 is gone; row 0 now belongs to the former track 1.
  pointer(x(10), strip_y(0, 0.9f), true);
  pointer(x(10), strip_y(0, 0.9f), false);
  // The gesture ends without editing: the point now shown in row 0 stays at beat 4 and value 0.5.
  EXPECT_EQ(points(0), (std::vector<AutomationPoint>{{4, 0.5f}}));
}

TEST_F(AutomationFrameTest, AnInstrumentDraggedOverAStripOffersNoPoint) {
  set_points(1, {{4, 0.5f}});
  // Reads the strip's state from the temporary store on each call, defaulting when nothing is
  // stored.
  auto state = [&] { return gui.ctx.temp.get_or(AUTOMATION_EDIT_STATE_ID, AutomationEditState{}); };
  app->dragged_instrument = 4;  // its press belongs to the browser: the strips see only the pointer
  // Over an empty spot the strip offers no ghost while an instrument is being dragged.
  pointer(x(6.1), strip_y(1, 0.25f), false);
  EXPECT_FALSE(state().ghost);
  // Over the existing point no hover is recorded, and the point stays untouched.
  pointer(x(4), strip_y(1, 0.5f), false);
  EXPECT_FALSE(state().hover);
  EXPECT_EQ(points(1), (std::vector<AutomationPoint>{{4, 0.5f}}));
  app->dragged_instrument = AUDIO_TRACK;  // the drop is over
  pointer(x(6.1), strip_y(1, 0.25f), false);
  EXPECT_TRUE(state().ghost);
}

TEST_F(AutomationFrameTest, HoverShowsTheGhostOrThePointUnderThePointer) {
  set_points(1, {{4, 0.5f}});
  auto state = [&] { return gui.ctx.temp.get_or(AUTOMATION_EDIT_STATE_ID, AutomationEditState{}); };
  // At beat 6.1 the ghost snaps to beat 6 and keeps value 0.25 on row 1.
  pointer(x(6.1), strip_y(1, 0.25f), false);
  ASSERT_TRUE(state().ghost);
  EXPECT_EQ(state().ghost->row, 1u);
  EXPECT_EQ(state().ghost->beat, 6);
  EXPECT_EQ(state().ghost->value, 0.25f);
  EXPECT_FALSE(state().hover);
  EXPECT_EQ(gui.ctx.cursor, CursorKind::Crosshair);

  // Within 4 pixels of the point at beat 4 the strip records a hover on row 1, index 0, instead of
  // a ghost.
  pointer(x(4) + 4, strip_y(1, 0.5f) - 4, false);
  EXPECT_EQ(state().hover, (AutomationEditState::PointRef{1, 0}));
  EXPECT_FALSE(state().ghost);
  EXPECT_EQ(gui.ctx.cursor, CursorKind::OpenHand);

  // Pressing on the hovered point grabs it; the next move shows the grabbing cursor.
  pointer(x(4) + 4, strip_y(1, 0.5f) - 4, true);
  pointer(x(5), strip_y(1, 0.5f), true);  // dragging the point: no ghost anywhere
  EXPECT_EQ(gui.ctx.cursor, CursorKind::Grabbing);
  // Moving over row 0 mid-drag shows no ghost there either.
  pointer(x(9), strip_y(0, 0.5f), true);
  EXPECT_FALSE(state().ghost);
  pointer(x(9), strip_y(0, 0.5f), false);
  // The release closes the gesture, so no AutomationPointDrag remains open.
  EXPECT_FALSE(open_gesture<AutomationPointDrag>(*app));
}

}  // namespace
}  // namespace quivertane
