/*
 * Drives the arranger timeline of the whole window with pointer, key and wheel input fed through
 * the shared timeline fixture's frames. Each test checks what a gesture leaves behind: the
 * project's clips and tracks, the playhead, the selection, the undo stack, the status line or the
 * cursor. Presses, moves and releases happen in separate frames, so a gesture's state can be read
 * while it is open as well as after it ends.
 */
#include <gtest/gtest.h>

#include "edit/gesture.h"
#include "edit/undo.h"
#include "mcp/json_io.h"
#include "mcp/tools.h"
#include "support/timeline_frame.h"

namespace quivertane {
namespace {

// The timeline of the whole window, driven by pointer frames.
using ArrangementFrameTest = test::TimelineFrameTest;

TEST_F(ArrangementFrameTest, TheViewFillsTheCentralPanelAndPublishesItsLanes) {
  // The 46 px between 96 and 142 hold what sits above the lanes, such as the loop bar, which the
  // wheel test reaches 38 px above the lanes.
  EXPECT_EQ(app->timeline_rect.min_y, 96);
  EXPECT_EQ(app->lane_origin.min_y, 142);
  EXPECT_EQ(app->lane_origin.min_x, 550);  // right of the browser's 300 and the 250 of headers
  EXPECT_EQ(app->lane_origin.max_y - app->lane_origin.min_y, 305);
}

TEST_F(ArrangementFrameTest, AnInstrumentDroppedOnTheLanesLandsByTheirRows) {
  app->dragged_instrument = 8;  // dragged from the browser
  // A point 56 px below the row's top is the middle of a 112 px row, so track 0 keeps its place
  // and only its instrument becomes 8.
  pointer(x(6), row_top(view(), 0) + 56, true);
  pointer(x(6), row_top(view(), 0) + 56, false);  // the middle of track 0: replaced
  EXPECT_EQ(app->project.tracks[0].instrument, 8);
  app->dragged_instrument = 8;
  pointer(x(9), row_top(view(), 1) + 2, true);
  pointer(x(9), row_top(view(), 1) + 2, false);  // the top quarter of track 1: a new track before it
  // The project now has one more track, inserted at index 1, and its clip begins at beat 8 rather
  // than at the release's 9.
  ASSERT_EQ(app->project.tracks.size(), 4u);
  EXPECT_EQ(app->project.tracks[1].clips[0].start, 8);
}

TEST_F(ArrangementFrameTest, RulerClickSeeksToTheSnappedBeatAndWithAltToTheExactOne) {
  // At the default 36 px per beat the snap step is half a beat, so 5.19 rounds to 5.0.
  click(x(5.19), ruler_y());
  frame();
  EXPECT_NEAR(app->playhead, 5.0, 1e-9);
  ImGui::GetIO().KeyAlt = true;
  // With Alt held there is no snapping, so the playhead lands on 5.75 instead of the 6.0 that a
  // half-beat snap of this tie would give.
  click(x(5.75), ruler_y());
  ImGui::GetIO().KeyAlt = false;
  frame();
  EXPECT_NEAR(app->playhead, 5.75, 1e-6);
}

TEST_F(ArrangementFrameTest, APressNearThePlayheadOnAClipEdgeDragsThePlayhead) {
  const Clip before = clip(0, 0);
  // The press lands 3 px right of x(0), on clip 0's left edge and also next to the playhead. The
  // playhead takes the drag, so the clip is left as it was and nothing is pushed onto the undo
  // stack.
  drag(x(0) + 3, row_y(0), x(4), row_y(0));
  frame();
  EXPECT_NEAR(app->playhead, 4.0, 1e-9);
  EXPECT_EQ(clip(0, 0), before);
  EXPECT_TRUE(app->undo_stack.empty());
}

TEST_F(ArrangementFrameTest, BodyDragMovesTheClipInOneUndoStep) {
  // The drag from x(8) to x(12) moves clip 0 of track 1 from beat 0 to beat 4. The whole drag is
  // one undo step, so a single undo puts the clip back.
  drag(x(8), row_y(1), x(12), row_y(1));
  EXPECT_EQ(clip(1, 0).start, 4);
  EXPECT_EQ(app->undo_stack.size(), 1u);
  EXPECT_EQ(app->selection, Selection::clip_at(1, 0));
  EXPECT_EQ(drag_mode(app->gesture), DragMode::None);
  undo(*app);
  EXPECT_EQ(clip(1, 0).start, 0);
}

TEST_F(ArrangementFrameTest, RightEdgeDragCutsTheDrumClipToTwelveBeats) {
  // The press is 3 px inside the right end, within the edge zone, so the drag shortens track 2's
  // clip from 16 to 12 beats. Afterwards 48 notes remain, and the edge gesture is closed on
  // release.
  drag(x(16) - 3, row_y(2), x(12), row_y(2));
  EXPECT_EQ(clip(2, 0).length, 12);
  EXPECT_EQ(clip(2, 0).notes()->size(), 48u);
  EXPECT_FALSE(open_gesture<ClipEdgeDrag>(*app));
  EXPECT_EQ(app->undo_stack.size(), 1u);
}

TEST_F(ArrangementFrameTest, DoubleClickOnAnEmptyLaneCreatesAClipAtTheBar) {
  // Two clicks make a double click past clip 0's end. The new clip starts at 16, the start of the
  // four-beat bar that holds 17.5, and it is selected.
  click(x(17.5), row_y(0));
  click(x(17.5), row_y(0));
  ASSERT_EQ(app->project.tracks[0].clips.size(), 2u);
  EXPECT_EQ(clip(0, 1).name, "Clip");
  EXPECT_EQ(clip(0, 1).start, 16);
  EXPECT_EQ(clip(0, 1).length, 4);
  EXPECT_EQ(app->selection, Selection::clip_at(0, 1));
  EXPECT_EQ(app->undo_stack.size(), 1u);
}

TEST_F(ArrangementFrameTest, CtrlClickCutsAtTheSnappedBeat) {
  ImGui::GetIO().KeyCtrl = true;
  // With Ctrl held, the click at 8.19 snaps to 8.0 and splits clip 0 into 0..8 and a new clip from
  // 8, with six notes on each side.
  click(x(8.19), row_y(0));
  ImGui::GetIO().KeyCtrl = false;
  ASSERT_EQ(app->project.tracks[0].clips.size(), 2u);
  EXPECT_EQ(clip(0, 0).length, 8);
  EXPECT_EQ(clip(0, 0).notes()->size(), 6u);
  EXPECT_EQ(clip(0, 1).start, 8);
  EXPECT_EQ(clip(0, 1).notes()->size(), 6u);
  // On the clip's start the cut is refused and says why.
  ImGui::GetIO().KeyCtrl = true;
  // A click at 8.1 also snaps to 8.0, which is now the start of clip 1, so no cut is made and the
  // clip count stays at 2.
  click(x(8.1), row_y(0) + 0);
  ImGui::GetIO().KeyCtrl = false;
  EXPECT_EQ(app->status, "Cannot cut: the playhead is not inside the clip");
  EXPECT_EQ(app->project.tracks[0].clips.size(), 2u);
}

TEST_F(ArrangementFrameTest, PenDragDrawsAClipOfAnyLength) {
  app->project.tracks[0].clips.clear();
  app->pen_mode = true;
  pointer(x(3.3), row_y(0), false);
  pointer(x(3.3), row_y(0), true);
  pointer(x(3.3) + 6, row_y(0), true);  // the drag starts: a clip at 3.0, 0.5 long
  ASSERT_EQ(app->project.tracks[0].clips.size(), 1u);
  EXPECT_EQ(clip(0, 0).start, 3.0);
  EXPECT_EQ(clip(0, 0).length, 0.5);
  // The end follows the pointer: 5.2 snaps to 5.0, so the length is 5.0 - 3.0 = 2.
  pointer(x(5.2), row_y(0), true);
  EXPECT_EQ(clip(0, 0).length, 2);
  // Pulled back to 3.1, almost onto the start, the clip stops at a length of 0.25 instead of
  // shrinking to nothing.
  pointer(x(3.1), row_y(0), true);
  EXPECT_EQ(clip(0, 0).length, 0.25);
  pointer(x(3.1), row_y(0), false);
  // Creating the clip and every resize after it make up a single undo step.
  EXPECT_EQ(app->undo_stack.size(), 1u);
}

TEST_F(ArrangementFrameTest, AnAssistantDeleteMidMoveEndsTheDragUntouched) {
  // Clip "B" at beat 20 moves to index 0 once the dragged clip 0 is deleted.
  app->project.tracks[0].clips.push_back(make_midi_clip("B", 20, 4));
  pointer(x(8), row_y(0), false);
  pointer(x(8), row_y(0), true);
  pointer(x(10), row_y(0), true);
  ASSERT_EQ(drag_mode(app->gesture), DragMode::MoveClip);
  // The assistant's delete_clip tool removes the dragged clip while the move is still open.
  ASSERT_TRUE(call_tool(*app, "delete_clip", parse_json_text(R"({"track":0,"clip":0})").value()).ok());
  pointer(x(14), row_y(0), true);  // index 0 now names "B": it must not move
  pointer(x(14), row_y(0), false);
  ASSERT_EQ(app->project.tracks[0].clips.size(), 1u);
  EXPECT_EQ(clip(0, 0).name, "B");
  EXPECT_EQ(clip(0, 0).start, 20);
  EXPECT_EQ(drag_mode(app->gesture), DragMode::None);
}

TEST_F(ArrangementFrameTest, TheWheelActsOverTheLanesAndTheRulerOnly) {
  // Each call takes two frames: the first puts the pointer in place, and the second adds one wheel
  // notch, with Ctrl held when asked.
  auto wheel = [&](float px, float py, bool ctrl) {
    ImGui::GetIO().KeyCtrl = ctrl;
    ImGui::GetIO().MousePos = ImVec2(px, py);
    frame();
    ImGui::GetIO().MouseWheel = 1;
    frame();
    ImGui::GetIO().KeyCtrl = false;
  };
  const float header_x = app->lane_origin.min_x - 100;
  wheel(header_x, row_y(0), true);
  wheel(x(8), app->lane_origin.min_y - 38, true);  // the loop bar
  // Ctrl+wheel over the header column, 100 px left of the lanes, and over the loop bar leaves the
  // zoom at 36.
  EXPECT_EQ(app->px_per_beat, 36);
  const Beat under = beat_at_x(view(), x(8));
  const float at = x(8);
  wheel(at, row_y(0), true);
  EXPECT_GT(app->px_per_beat, 36);
  // The zoom is anchored at the pointer, so the beat under it stays the same to within 1e-4.
  EXPECT_NEAR(beat_at_x(view(), at), under, 1e-4);
  const float zoom = app->px_per_beat;
  // Ctrl+wheel over the ruler zooms as well.
  wheel(at, ruler_y(), true);
  EXPECT_GT(app->px_per_beat, zoom);
}

TEST_F(ArrangementFrameTest, CursorOverTheLanesAndTheRuler) {
  app->project.tracks[1].clips.clear();
  struct Case {
    const char* name;
    float x, y;
    bool pen;
    CursorKind kind;
  };
  // Track 1's clips were cleared above, so its lane is empty. Each case hovers with the button up
  // and reads the cursor that the frame set.
  const std::vector<Case> cases = {
      {"near the playhead", x(0) + 4, row_y(0), false, CursorKind::OpenHand},
      {"a clip edge", x(16) - 2, row_y(0), false, CursorKind::ResizeHorizontal},
      {"a clip body", x(8), row_y(0), false, CursorKind::OpenHand},
      {"an empty lane with the pen", x(8), row_y(1), true, CursorKind::Crosshair},
      {"the ruler", x(8), ruler_y(), false, CursorKind::PointingHand},
      {"the ruler at the playhead", x(0) + 8, ruler_y(), false, CursorKind::OpenHand},
  };
  for (const Case& c : cases) {
    app->pen_mode = c.pen;
    pointer(c.x, c.y, false);
    ASSERT_TRUE(gui.ctx.cursor) << c.name;
    EXPECT_EQ(*gui.ctx.cursor, c.kind) << c.name;
  }
  app->pen_mode = false;
  pointer(x(8), row_y(1), false);
  EXPECT_FALSE(gui.ctx.cursor);  // an empty lane without the pen leaves the cursor alone
}

}  // namespace
}  // namespace quivertane
