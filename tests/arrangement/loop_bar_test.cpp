/*
 * Unit tests of the loop bar's pure functions on a LoopState: the snap step chosen from zoom and
 * Alt, the zone a pointer x falls in around a brace, drags from each zone, brace clicks and menu
 * actions. start_loop_drag switches the loop on and returns a LoopBarDrag, which update_loop_drag
 * reads together with the state on each move. stop_loop_drag returns the status text that names
 * the bars.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "arrangement/loop_bar.h"

namespace quivertane {
namespace {

LoopState loop(Beat start, Beat end, bool enabled = false) {
  LoopState s;
  s.start = start;
  s.end = end;
  s.enabled = enabled;
  return s;
}

TEST(LoopBar, SnapStepAndZones) {
  // Below 14 px per beat the step is a four-beat bar and from 14 up it is one beat; with the flag
  // set (Alt) the step is 0, meaning no snapping.
  EXPECT_EQ(loop_snap_step(13, false), 4);
  EXPECT_EQ(loop_snap_step(14, false), 1);
  EXPECT_EQ(loop_snap_step(200, true), 0);

  struct Case {
    float x, sx, ex;
    uint8_t zone;
  };
  // For a brace from 100 to 200, the start zone runs from 97 to 107 and the end zone from 193 to
  // 203, that is, 3 px outside each end and 7 px inside it.
  const Case cases[] = {
      {97, 100, 200, LOOP_ZONE_START},   {107, 100, 200, LOOP_ZONE_START}, {108, 100, 200, LOOP_ZONE_BODY},
      {193, 100, 200, LOOP_ZONE_END},    {203, 100, 200, LOOP_ZONE_END},   {204, 100, 200, LOOP_ZONE_OUTSIDE},
      {50, 100, 200, LOOP_ZONE_OUTSIDE},
      // A brace under 6 px: grab width 2, the start edge wins the overlap up to sx + 2.
      {102, 100, 105, LOOP_ZONE_START},  {102.5f, 100, 105, LOOP_ZONE_BODY}, {103, 100, 105, LOOP_ZONE_END},
  };
  for (const auto& c : cases) EXPECT_EQ(loop_zone(c.x, c.sx, c.ex), c.zone) << c.x << " in " << c.sx << ".." << c.ex;
}

TEST(LoopBar, DragsOfEveryKind) {
  struct Case {
    const char* what;
    uint8_t kind;
    Beat press, to, step;
    Beat start, end;
  };
  // Every drag starts on a loop of beats 4..12.
  const Case cases[] = {
      {"new range right", LOOP_ZONE_OUTSIDE, 16.2, 21.7, 1, 16, 22},
      {"new range left makes the press the end", LOOP_ZONE_OUTSIDE, 16.2, 13.4, 1, 13, 16},
      {"new range never under a beat", LOOP_ZONE_OUTSIDE, 16.2, 16.3, 1, 16, 17},
      {"new range at bars", LOOP_ZONE_OUTSIDE, 17, 26, 4, 16, 28},
      {"start past the end", LOOP_ZONE_START, 4, 30, 1, 11, 12},
      {"end before the start", LOOP_ZONE_END, 12, 1, 1, 4, 5},
      {"move stops at 0 keeping its length", LOOP_ZONE_BODY, 6, 1, 1, 0, 8},
      {"move unsnapped with Alt", LOOP_ZONE_BODY, 6, 7.3, 0, 5.3, 13.3},
  };
  for (const auto& c : cases) {
    // Every case starts on a loop of 4..12 that is off, and starting any drag switches it on.
    LoopState s = loop(4, 12);
    const LoopBarDrag d = start_loop_drag(s, c.kind, c.press, c.step);
    EXPECT_TRUE(s.enabled) << c.what;
    // Two examples: the start edge dragged to 30 stops one beat before the end, at 11, and a new
    // range from 16.2 to 16.3 is widened to 16..17.
    update_loop_drag(s, d, c.to, c.step);
    EXPECT_NEAR(s.start, c.start, 1e-9) << c.what;
    EXPECT_NEAR(s.end, c.end, 1e-9) << c.what;
  }
}

TEST(LoopBar, StartEdgeOfALoopUnderABeatStaysAtZero) {
  LoopState s = loop(0, 0.5);
  // The start edge's limit of one beat before the end would be -0.5 here; instead the start stays
  // at 0 and the end is not moved.
  update_loop_drag(s, start_loop_drag(s, LOOP_ZONE_START, 0, 1), 3, 1);
  EXPECT_EQ(s.start, 0);
  EXPECT_EQ(s.end, 0.5);
}

TEST(LoopBar, StopReportsTheBars) {
  const std::tuple<Beat, Beat, const char*> cases[] = {{0, 8, "Loop bars 1-2."}, {0, 1, "Loop bars 1-1."}, {8, 9, "Loop bars 3-3."}};
  for (auto [start, end, text] : cases) {
    LoopState s = loop(start, end);
    start_loop_drag(s, LOOP_ZONE_BODY, start, 1);
    EXPECT_EQ(stop_loop_drag(s), text);
  }
}

TEST(LoopBar, BraceClickFlipsOnlyInsideTheBody) {
  LoopState s = loop(0, 8);
  // 102 falls in the start-edge zone and 400 lies past the end at 388, so neither click gives a
  // text or flips the loop; only a click in the body at 200 does.
  EXPECT_FALSE(click_loop_brace(s, 102, 100, 388));  // on the start edge
  EXPECT_FALSE(click_loop_brace(s, 400, 100, 388));
  EXPECT_FALSE(s.enabled);
  EXPECT_EQ(click_loop_brace(s, 200, 100, 388), "Loop on (bars 1-2).");
  EXPECT_EQ(click_loop_brace(s, 200, 100, 388), "Loop off.");
}

TEST(LoopBar, MenuActions) {
  LoopState s = loop(0, 8);
  // The Bars action with 4 at beat 9.5 loops four bars from the bar holding that beat: 8 to 24,
  // switched on.
  apply_loop_menu_action(s, {LoopMenuAction::Kind::Bars, 4}, 9.5, std::nullopt);
  EXPECT_EQ(s, loop(8, 24, true));
  apply_loop_menu_action(s, {LoopMenuAction::Kind::Toggle}, 0, std::nullopt);
  EXPECT_FALSE(s.enabled);
  apply_loop_menu_action(s, {LoopMenuAction::Kind::LoopClip}, 0, std::nullopt);  // greyed out: nothing
  EXPECT_EQ(s, loop(8, 24, false));
  // A half-beat clip at 2..2.5 gives a loop one beat long, 2..3.
  apply_loop_menu_action(s, {LoopMenuAction::Kind::LoopClip}, 0, std::pair<Beat, Beat>{2, 2.5});
  EXPECT_EQ(s, loop(2, 3, true));
}

}  // namespace
}  // namespace quivertane
