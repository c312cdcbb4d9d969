#include <gtest/gtest.h>

#include "platform/pointer_buttons.h"

namespace quivertane {
namespace {

PointerState at(float x, float y, std::initializer_list<int> down = {}) {
  PointerState s;
  s.x = x;
  s.y = y;
  for (int b : down) s.down[b] = true;
  return s;
}

// A click on a button and a move away, all between two frames: the backend would read one
// press at the pointer's last place. The frames get the press and the release where they
// happened, one each, then the backend's own reading again.
TEST(PointerButtons, AClickAndAMoveBetweenTwoFramesReachTheFramesAtTheClick) {
  PointerButtons b;
  b.moved(40, 30);
  b.changed(0, true);
  b.changed(0, false);
  b.moved(700, 500);
  const PointerState backend_after_click = at(700, 500, {0});  // its press since the last frame
  EXPECT_EQ(b.next_frame(backend_after_click), at(40, 30, {0}));
  EXPECT_TRUE(b.pending());
  EXPECT_EQ(b.next_frame(at(700, 500)), at(40, 30));
  EXPECT_FALSE(b.pending());
  EXPECT_EQ(b.next_frame(at(700, 500)), at(700, 500));
}

// Several buttons and a press still held: each frame shows every button as it was after its
// change; a button held on when the queue is empty stays as the backend reads it (a drag).
TEST(PointerButtons, EachFrameShowsEveryButtonAsItWasAfterItsChange) {
  PointerButtons b;
  b.moved(10, 10);
  b.changed(1, true);
  b.moved(20, 10);
  b.changed(0, true);
  b.changed(1, false);
  b.changed(7, true);  // beyond the toolkit's buttons: not queued
  b.moved(90, 60);
  EXPECT_EQ(b.next_frame(at(90, 60, {0, 1})), at(10, 10, {1}));
  EXPECT_EQ(b.next_frame(at(90, 60, {0})), at(20, 10, {0, 1}));
  EXPECT_EQ(b.next_frame(at(90, 60, {0})), at(20, 10, {0}));
  EXPECT_FALSE(b.pending());
  EXPECT_EQ(b.next_frame(at(95, 61, {0})), at(95, 61, {0}));
  // Released later: the next change starts from the buttons the toolkit saw last.
  b.moved(96, 62);
  b.changed(0, false);
  b.changed(2, true);
  EXPECT_EQ(b.next_frame(at(96, 62, {2})), at(96, 62));
  EXPECT_EQ(b.next_frame(at(96, 62, {2})), at(96, 62, {2}));
}

}  // namespace
}  // namespace quivertane
