/*
 * Drives the loop bar above the timeline lanes with pointer frames: drags that set the range,
 * snapping that depends on the zoom, clicks that switch the loop on and off, and the cursor in
 * each zone. The loop is kept in the GUI context through store_loop_state and load_loop_state, not
 * in the project. For that reason the tests reset it directly and expect the undo stack to stay
 * empty.
 */
#include <gtest/gtest.h>

#include <utility>

#include "edit/gesture.h"
#include "edit/loop.h"
#include "support/timeline_frame.h"

namespace quivertane {
namespace {

using LoopBarFrameTest = test::TimelineFrameTest;

TEST_F(LoopBarFrameTest, DragsOnTheBarSetTheLoopAndReportItsBars) {
  struct Case {
    const char* what;
    Beat from, to;
    Beat start, end;
    const char* status;
  };
  // Every drag starts on the default loop, beats 0 to 8, off.
  const Case cases[] = {
      {"a new range from an empty spot", 16.2, 21.7, 16, 22, "Loop bars 5-6."},
      {"a new range dragged left ends at the press", 16.2, 13.4, 13, 16, "Loop bars 4-4."},
      {"the end edge", 8, 12.3, 0, 12, "Loop bars 1-3."},
      {"the start edge stops a beat before the end", 0.05, 11, 7, 8, "Loop bars 2-2."},
      {"the body keeps its length and stops at 0", 4, 1, 0, 8, "Loop bars 1-2."},
      {"the body moves by whole beats", 4, 9.4, 5, 13, "Loop bars 2-4."},
  };
  for (const Case& c : cases) {
    // Every case starts again from the default loop, so no case builds on the one before it.
    store_loop_state(gui.ctx, LoopState{});
    drag(x(c.from), loop_bar_y(), x(c.to), loop_bar_y());
    const LoopState s = load_loop_state(gui.ctx);
    EXPECT_EQ(s.start, c.start) << c.what;
    EXPECT_EQ(s.end, c.end) << c.what;
    EXPECT_TRUE(s.enabled) << c.what;
    EXPECT_FALSE(open_gesture<LoopBarDrag>(*app)) << c.what;
    // The reported bars follow floor(start / 4) + 1 to ceil(end / 4) in these cases; for example,
    // 16..22 gives 5-6 and 13..16 gives 4-4.
    EXPECT_EQ(app->status, c.status) << c.what;
  }
  EXPECT_TRUE(app->undo_stack.empty());  // the loop is no part of the project
}

TEST_F(LoopBarFrameTest, ZoomedOutTheBarSnapsToWholeBars) {
  // At 13 px per beat the loop snaps to whole four-beat bars, so 9 and 17 land on 8 and 16.
  app->px_per_beat = 13;
  frame();
  drag(x(9), loop_bar_y(), x(17), loop_bar_y());
  const LoopState s = load_loop_state(gui.ctx);
  EXPECT_EQ(s.start, 8);
  EXPECT_EQ(s.end, 16);
}

TEST_F(LoopBarFrameTest, AClickInsideTheBraceTurnsTheLoopOnAndOff) {
  click(x(4), loop_bar_y());
  EXPECT_TRUE(load_loop_state(gui.ctx).enabled);
  EXPECT_EQ(app->status, "Loop on (bars 1-2).");
  click(x(4), loop_bar_y());
  EXPECT_FALSE(load_loop_state(gui.ctx).enabled);
  EXPECT_EQ(app->status, "Loop off.");
  app->status = "kept";
  for (float at : {x(8) - 2, x(0) + 2, x(12)}) {  // the end edge, the start edge, outside
    click(at, loop_bar_y());
    EXPECT_FALSE(load_loop_state(gui.ctx).enabled) << at;
  }
  // Clicks on either edge or outside the brace change neither the loop nor the status line.
  EXPECT_EQ(app->status, "kept");
}

TEST_F(LoopBarFrameTest, TheCursorFollowsTheZoneAndADragKeepsItsKind) {
  const std::pair<float, CursorKind> zones[] = {
      {x(0) + 2, CursorKind::ResizeHorizontal},  // the start edge
      {x(8) - 2, CursorKind::ResizeHorizontal},  // the end edge
      {x(4), CursorKind::OpenHand},              // the body
      {x(12), CursorKind::Crosshair},            // outside
  };
  for (auto [at, kind] : zones) {
    pointer(at, loop_bar_y(), false);
    EXPECT_EQ(gui.ctx.cursor, kind) << at;
  }
  // A press on the body followed by a move shows Grabbing. The cursor stays Grabbing off the bar,
  // because the drag keeps the kind it started with.
  pointer(x(4), loop_bar_y(), true);
  pointer(x(6), loop_bar_y(), true);
  EXPECT_EQ(gui.ctx.cursor, CursorKind::Grabbing);
  pointer(x(12), loop_bar_y() + 100, true);  // off the bar, still the body's drag
  EXPECT_EQ(gui.ctx.cursor, CursorKind::Grabbing);
  pointer(x(12), loop_bar_y() + 100, false);
}

}  // namespace
}  // namespace quivertane
