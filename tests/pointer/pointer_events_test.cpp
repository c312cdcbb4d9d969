#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pointer/pointer_events.h"

namespace quivertane {
namespace {

constexpr PointerThresholds TOOLKIT{6, 0.30, 6};  // the toolkit's own settings

// One frame of a sequence: the button state (D down, U up), the pointer x, the time, and
// whether the widget is hovered and the toolkit still holds it.
struct Step {
  char button;  // 'P' press, 'D' held, 'R' release, 'U' up, 'L' held but the toolkit let go
  float x;
  double t;
  bool hovered = true;
};

// The events of `steps`, one a frame, as the toolkit would feed them.
std::vector<PointerEvents> events_of(const std::vector<Step>& steps) {
  PointerTracker t;
  std::vector<PointerEvents> out;
  bool held = false;
  for (const Step& s : steps) {
    PointerFrame f;
    f.hovered = s.hovered;
    f.primary_pressed = s.button == 'P';
    f.primary_released = s.button == 'R';
    f.primary_down = s.button == 'P' || s.button == 'D' || s.button == 'L';
    if (f.primary_pressed && f.hovered) held = true;
    if (s.button == 'L' || !f.primary_down) held = false;
    f.active = held;
    f.pos = Point{s.x, 10};
    f.time = s.t;
    f.thresholds = TOOLKIT;
    out.push_back(recognise_pointer(t, f));
  }
  return out;
}

// Runs `steps` and writes one letter per frame for what was reported:
// c click, 2 double click, s drag start, d dragged, x drag stopped, . nothing.
std::string run(const std::vector<Step>& steps) {
  std::string out;
  for (const PointerEvents& g : events_of(steps)) {
    std::string e;
    if (g.double_clicked) e += '2';
    else if (g.clicked) e += 'c';
    if (g.drag_started) e += 's';
    if (g.dragged) e += 'd';
    if (g.drag_stopped) e += 'x';
    out += e.empty() ? "." : e;
    out += ' ';
  }
  out.pop_back();
  return out;
}

TEST(PointerRecogniser, EventSequences) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"click", {{'P', 0, 0}, {'R', 0, 0.1}}, ". c"},
      {"moved less than 6 px is still a click", {{'P', 0, 0}, {'D', 5.9f, 0.05}, {'R', 5.9f, 0.1}}, ". . c"},
      {"a long hold without moving is a click", {{'P', 0, 0}, {'D', 0, 2}, {'R', 0, 3}}, ". . c"},
      {"6 px starts a drag, and it is no click",
       {{'P', 0, 0}, {'D', 6, 0.05}, {'D', 20, 0.1}, {'R', 20, 0.15}}, ". sd d x"},
      {"dragged back onto the origin stays a drag", {{'P', 0, 0}, {'D', 9, 0.05}, {'R', 0, 0.1}}, ". sd x"},
      {"double click in the second release frame",
       {{'P', 0, 0}, {'R', 0, 0.05}, {'U', 0, 0.1}, {'P', 1, 0.28}, {'R', 1, 0.4}}, ". c . . 2"},
      {"presses 0.31 s apart are two clicks", {{'P', 0, 0}, {'R', 0, 0.05}, {'P', 0, 0.31}, {'R', 0, 0.35}}, ". c . c"},
      {"presses 7 px apart are two clicks", {{'P', 0, 0}, {'R', 0, 0.05}, {'P', 7, 0.1}, {'R', 7, 0.15}}, ". c . c"},
      {"a third quick click starts a new pair",
       {{'P', 0, 0}, {'R', 0, 0.02}, {'P', 0, 0.05}, {'R', 0, 0.07}, {'P', 0, 0.1}, {'R', 0, 0.12}}, ". c . 2 . c"},
      {"a drag between two clicks breaks the pair",
       {{'P', 0, 0}, {'R', 0, 0.02}, {'P', 0, 0.05}, {'D', 10, 0.07}, {'R', 10, 0.08}, {'P', 0, 0.1}, {'R', 0, 0.12}},
       ". c . sd x . c"},
      {"a press elsewhere is not ours", {{'P', 0, 0, false}, {'D', 20, 0.1, true}, {'R', 20, 0.2, true}}, ". . ."},
      {"released off the widget after a drag still stops it",
       {{'P', 0, 0}, {'D', 30, 0.1, false}, {'R', 30, 0.2, false}}, ". sd x"},
      {"a lost release ends the drag when the toolkit lets go",
       {{'P', 0, 0}, {'D', 30, 0.1}, {'L', 30, 0.2}, {'L', 40, 0.3}}, ". sd x ."},
      {"the button found up without a release frame ends the drag",
       {{'P', 0, 0}, {'D', 30, 0.1}, {'U', 30, 0.2}}, ". sd x"},
      {"a lost release is no click", {{'P', 0, 0}, {'U', 0, 0.1}}, ". ."},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.steps), c.expected) << c.name;
}

// A press that lasts, for widgets that act while the button is held on them.
TEST(PointerRecogniser, HeldLastsFromThePressOnTheWidgetToItsEnd) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* expected;  // one letter a frame: h held, . not
  };
  const std::vector<Case> cases = {
      {"press, hold, drag, release", {{'P', 0, 0}, {'D', 0, 0.1}, {'D', 30, 0.2}, {'R', 30, 0.3}}, "hhh."},
      {"held off the widget still holds", {{'P', 0, 0}, {'D', 30, 0.1, false}, {'R', 30, 0.2, false}}, "hh."},
      {"a press elsewhere never holds", {{'P', 0, 0, false}, {'D', 0, 0.1}, {'R', 0, 0.2}}, "..."},
      {"the toolkit letting go ends it", {{'P', 0, 0}, {'L', 0, 0.1}, {'L', 0, 0.2}}, "h.."},
  };
  for (const Case& c : cases) {
    std::string got;
    for (const PointerEvents& g : events_of(c.steps)) got += g.held ? 'h' : '.';
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(PointerRecogniser, ReportsThePressOriginWhileDragging) {
  PointerTracker t;
  PointerFrame f;
  f.hovered = f.active = f.primary_down = f.primary_pressed = true;
  f.thresholds = TOOLKIT;
  f.pos = Point{100, 50};
  recognise_pointer(t, f);
  f.primary_pressed = false;
  f.pos = Point{103, 57};
  const PointerEvents g = recognise_pointer(t, f);
  EXPECT_TRUE(g.drag_started);
  ASSERT_TRUE(g.press_origin);
  EXPECT_EQ(*g.press_origin, (Point{100, 50}));
  EXPECT_EQ(*g.pos, (Point{103, 57}));
}

TEST(PointerRecogniser, SecondaryClickNeedsPressAndReleaseOnTheWidget) {
  PointerTracker t;
  PointerFrame f;
  f.hovered = true;
  f.secondary_pressed = true;
  EXPECT_FALSE(recognise_pointer(t, f).secondary_clicked);
  f.secondary_pressed = false;
  f.secondary_released = true;
  EXPECT_TRUE(recognise_pointer(t, f).secondary_clicked);
  // Released on the widget after a press elsewhere: nothing.
  EXPECT_FALSE(recognise_pointer(t, f).secondary_clicked);
}

// A control that follows the pointer during a press (a knob) moves by the press's own motion:
// not by the move that brought the pointer to it, and to the last bit before the release.
TEST(PointerRecogniser, PressMotionRunsFromThePressToTheRelease) {
  const std::vector<Step> steps = {{'U', 0, 0}, {'P', 10, 0.1}, {'D', 15, 0.2}, {'D', 25, 0.3},
                                   {'R', 40, 0.4}, {'U', 50, 0.5}, {'P', 50, 0.6, false}, {'D', 70, 0.7, true}};
  std::vector<float> moved;
  for (const PointerEvents& g : events_of(steps)) moved.push_back(g.press_motion.x);
  EXPECT_EQ(moved, (std::vector<float>{0, 0, 5, 10, 15, 0, 0, 0}));
}

}  // namespace
}  // namespace quivertane
