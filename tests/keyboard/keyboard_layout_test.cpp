#include <gtest/gtest.h>

#include <algorithm>

#include "keyboard/keyboard_layout.h"

namespace quivertane {
namespace {

TEST(KeyboardLayout, EachOctaveShowsFourOctavesFromACWithItsLetters) {
  const struct {
    int32_t octave;
    int lo, hi;
    const char* lowest_label;
    const char* highest_label;
    int first_letter;  // key of "A"; "L" is 14 keys higher
  } cases[] = {
      {3, 36, 84, "C2", "C6", 48}, {0, 0, 48, "C-1", "C3", 12}, {6, 72, 120, "C5", "C9", 84},
      {5, 60, 108, "C4", "C8", 72}, {-1, 0, 48, "C-1", "C3", 0}, {9, 72, 120, "C5", "C9", 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.octave);
    const KeyboardLayout l = keyboard_layout(Rect::xywh(0, 0, 290, 100), c.octave);
    int lo = 255, hi = 0, whites = 0;
    for (const KeyRect& k : l) {
      lo = std::min<int>(lo, k.key);
      hi = std::max<int>(hi, k.key);
      whites += !k.black;
      EXPECT_EQ(k.black, is_black_key(k.key)) << int(k.key);
    }
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
    EXPECT_EQ(whites, 29);
    EXPECT_EQ(c_label(lo), c.lowest_label);
    EXPECT_EQ(c_label(hi), c.highest_label);
    EXPECT_EQ(key_letter(c.octave, c.first_letter), 'A');
    EXPECT_EQ(key_letter(c.octave, c.first_letter + 1), 'W');
    EXPECT_EQ(key_letter(c.octave, c.first_letter + 14), 'L');
    EXPECT_EQ(key_letter(c.octave, c.first_letter - 1), 0);
    EXPECT_EQ(key_letter(c.octave, c.first_letter + 15), 0);
  }
  EXPECT_EQ(c_label(61), "");
  EXPECT_EQ(c_label(60), "C4");
}

TEST(KeyboardLayout, BlackKeysComeFirstAndStraddleTheWhiteKeyEdgeBelowThem) {
  const KeyboardLayout l = keyboard_layout(Rect::xywh(100, 50, 580, 200), 3);  // u = 20
  for (size_t i = 0; i < l.size(); ++i) EXPECT_EQ(l[i].black, i < 20) << i;
  for (size_t i = 1; i < l.size(); ++i) {
    if (l[i].black == l[i - 1].black) {
      EXPECT_GT(l[i].key, l[i - 1].key);
    }
  }
  // The first white key, the last white key, C#2 and A#5.
  EXPECT_EQ(l[20].key, 36);
  EXPECT_EQ(l[20].rect, (Rect{100, 50, 120, 250}));
  EXPECT_EQ(l[48].key, 84);
  EXPECT_FLOAT_EQ(l[48].rect.min_x, 660);
  EXPECT_FLOAT_EQ(l[48].rect.max_x, 680);
  EXPECT_EQ(l[0].key, 37);
  EXPECT_FLOAT_EQ(l[0].rect.min_x, 100 + 20 - 6.2f);
  EXPECT_FLOAT_EQ(l[0].rect.max_x, 100 + 20 + 6.2f);
  EXPECT_FLOAT_EQ(l[0].rect.min_y, 50);
  EXPECT_FLOAT_EQ(l[0].rect.max_y, 50 + 124);
  EXPECT_EQ(l[19].key, 82);  // A#5 sits on the right edge of A5, white key 26
  EXPECT_FLOAT_EQ(l[19].rect.min_x + 6.2f, 100 + 27 * 20);
}

TEST(KeyboardLayout, HitTestsPreferBlackKeysAndTheLowerOfTwoWhiteKeys) {
  const KeyboardLayout l = keyboard_layout(Rect::xywh(0, 0, 290, 100), 3);  // u = 10; black to y 62
  const struct {
    float x, y;
    int key;  // -1: none
  } cases[] = {
      {5, 90, 36},     // C2 below the black keys
      {10, 30, 37},    // C#2 where it overlaps C2 and D2
      {7.5f, 30, 37},  // inside C#2's left edge
      {6.5f, 30, 36},  // left of C#2: the white key
      {10, 80, 36},    // the edge of C2 and D2: the lower key
      {10, 62, 37},    // the black key's bottom edge is included
      {10, 63, 36},
      {0, 0, 36},      // the area's corner
      {15, 30, 38},    // D2 between its two black keys
      {20, 30, 39},    // D#2
      {25, 30, 40},    // E2
      {30, 30, 40},    // the edge of E2 and F2, no black key there: the lower key
      {35, 30, 41},    // F2
      {290, 50, 84},   // the right edge
      {289, 10, 84},
      {291, 50, -1},   // right of the keys
      {-0.5f, 50, -1}, // left of the keys
      {50, 100.5f, -1},
      {50, -1, -1},
  };
  for (const auto& c : cases) {
    const auto k = key_at(l, c.x, c.y);
    EXPECT_EQ(k ? int(*k) : -1, c.key) << c.x << ", " << c.y;
  }
}

TEST(KeyboardOctaveStepper, StaysWithinZeroToSix) {
  const struct {
    int32_t from, up, down;
  } cases[] = {{0, 1, 0}, {1, 2, 0}, {2, 3, 1}, {3, 4, 2}, {5, 6, 4}, {6, 6, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(octave_up(c.from), c.up) << c.from;
    EXPECT_EQ(octave_down(c.from), c.down) << c.from;
  }
}

}  // namespace
}  // namespace quivertane
