#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "edit/note_ops.h"
#include "edit/gesture.h"
#include "edit/undo.h"
#include "engine/voice.h"
#include "pianoroll/piano_roll.h"
#include "pianoroll/roll_editing.h"
#include "pianoroll/roll_geometry.h"
#include "pianoroll/roll_tables.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

// A roll of 20 rows from key 72 down, its grid starting at x = 76.
RollView view_of(float height = 300, int32_t top_key = 72, Beat scroll = 0, float zoom = 90) {
  return {Rect{0, 0, 1000, height}, scroll, zoom, top_key};
}

TEST(RollGeometry, RowsAndTheTopKeyClamp) {
  const struct {
    float height;
    int32_t top_key;
    int32_t rows, clamped;
  } cases[] = {
      {10, 72, 1, 72},     {10, -5, 1, 0},       {10, 500, 1, 127},  // one row even when too small
      {300, 3, 20, 19},    {300, 72, 20, 72},                       // 20 rows: never below 19
      {2000, 72, 128, 127}, {2000, 0, 128, 127},                    // 128 rows at most: 127 fits all
      {0, 60, 1, 60},      {-40, 60, 1, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    EXPECT_EQ(roll_rows(c.height), c.rows);
    EXPECT_EQ(clamp_top_key(c.top_key, roll_rows(c.height)), c.clamped);
  }
}

TEST(RollGeometry, BeatsAndKeysRoundTripInThirtyTwoBitSteps) {
  const RollView v = view_of(300, 72, 1.5, 90);
  EXPECT_FLOAT_EQ(v.x_of_beat(1.5), 76);
  EXPECT_FLOAT_EQ(v.x_of_beat(2.5), 166);
  // 2.3 beats goes through a 32-bit pixel and back as the float nearest to it.
  EXPECT_EQ(view_of().beat_at_x(view_of().x_of_beat(2.3)), 2.299999952316284);
  EXPECT_EQ(v.row_top(72), 0);
  EXPECT_EQ(v.row_top(70), 30);
  EXPECT_EQ(v.key_at_y(0), 72);
  EXPECT_EQ(v.key_at_y(14.9f), 72);
  EXPECT_EQ(v.key_at_y(15), 71);
  EXPECT_EQ(v.key_at_y(-1), 73);  // callers clamp
  EXPECT_EQ(v.key_at_y(NAN), 72);
  EXPECT_EQ(v.key_at_y(1e30f), 72 - INT32_MAX);  // saturates, no wrap
}

TEST(RollGeometry, ZoomKeepsThePointersBeatAndScrollStaysPositive) {
  const float L = 76;
  RollScroll s{2, 90, 60};
  const float x = L + 180;  // beat 4
  RollScroll z = roll_scroll_zoom(s, 2, x, L, 0, 0);
  EXPECT_EQ(z.px_per_beat, 180);
  EXPECT_DOUBLE_EQ(z.scroll + (x - L) / z.px_per_beat, 4.0);
  EXPECT_EQ(roll_scroll_zoom({0, 400, 60}, 1.5f, x, L, 0, 0).px_per_beat, 400);  // at the top stop
  EXPECT_EQ(roll_scroll_zoom({0, 20, 60}, 0.5f, x, L, 0, 0).px_per_beat, 20);
  EXPECT_EQ(roll_scroll_zoom(s, 2, std::nullopt, L, 0, 0), s);  // no pointer, no zoom
  // Zooming out at the left edge would scroll before 0.
  EXPECT_EQ(roll_scroll_zoom({0.1, 90, 60}, 0.5f, L + 500, L, 0, 0).scroll, 0);
  // Scrolling: dx moves the beats, dy the keys (up shows higher keys, half a row rounds away).
  const RollScroll sc = roll_scroll_zoom(s, 1, x, L, 90, 22.5f);
  EXPECT_DOUBLE_EQ(sc.scroll, 1);
  EXPECT_EQ(sc.top_key, 62);
  EXPECT_EQ(roll_scroll_zoom(s, 1, x, L, 1000, -22.5f).scroll, 0);
  EXPECT_EQ(roll_scroll_zoom(s, 1, x, L, 0, -22.5f).top_key, 58);
}

TEST(RollTables, LabelsScalesPadsAndValues) {
  EXPECT_EQ(key_label(60), "C4");
  EXPECT_EQ(key_label(0), "C-1");
  EXPECT_EQ(key_label(127), "G9");
  EXPECT_TRUE(is_black_key(61));
  EXPECT_FALSE(is_black_key(64));
  // Blues on D: D and G in, D# out.
  EXPECT_TRUE(in_scale(62, 5, 2));
  EXPECT_TRUE(in_scale(67, 5, 2));
  EXPECT_FALSE(in_scale(63, 5, 2));
  EXPECT_FALSE(in_scale(62, 0, 2));
  EXPECT_EQ(row_fill(62, 5, 2), (Rgba{240, 250, 242}));
  EXPECT_EQ(row_fill(63, 5, 2), (Rgba{235, 235, 238}));
  EXPECT_EQ(row_fill(61, 0, 0), (Rgba{246, 246, 249}));
  EXPECT_EQ(key_fill(61, true, 5, 2), ACCENT);

  const struct {
    InstrumentId kit;
    int32_t key;
    std::string_view name;
  } pads[] = {{30, 59, "808 boom"}, {24, 59, "Ride 2"}, {25, 59, "Ride 2"}, {31, 59, "Ride 2"}, {32, 59, "Tumba"},
              {31, 41, "Conga 1"},  {24, 41, "Tom 1"},  {30, 36, "Kick"},   {32, 36, "Conga low"}, {26, 36, ""},
              {24, 35, ""},         {24, 60, ""}};
  for (const auto& p : pads) EXPECT_EQ(pad_name(p.kit, p.key), p.name) << int(p.kit) << " " << p.key;

  EXPECT_STREQ(grid_size_label(0.25), "1/16");
  EXPECT_STREQ(grid_size_label(0.25 + 1e-10), "1/16");
  EXPECT_STREQ(grid_size_label(0.75), "custom");
  EXPECT_EQ(shown_velocity(0), 1);
  EXPECT_EQ(shown_velocity(64 / 127.0f), 64);
  EXPECT_EQ(shown_velocity(2), 127);
  EXPECT_EQ(note_alpha(0), 110);
  EXPECT_EQ(note_alpha(1), 255);
  EXPECT_EQ(note_alpha(0.5f), 182);
}

TEST(RollEditing, HitTestTakesTheTopNoteAndZonesSplitNarrowNotes) {
  const RollView v = view_of();
  // At 90 px per beat: a 30 px note and a 9 px one on key 70 (row top 30).
  const std::vector<Note> notes{{0, 1.0 / 3, 0.8f, 70}, {1, 0.1, 0.8f, 70}, {0, 1, 0.8f, 70}};
  EXPECT_EQ(hit_note(notes, v, 80, 35), 2u);  // the later note lies on top
  EXPECT_EQ(hit_note(notes, v, 76 + 90, 45), 2u);   // bounds included
  EXPECT_EQ(hit_note(notes, v, 76 + 90, 46), std::nullopt);  // next row
  EXPECT_EQ(hit_note(notes, v, 76 + 95, 35), 1u);
  EXPECT_EQ(hit_note(notes, v, 76 + 200, 35), std::nullopt);

  const struct {
    float x0, x1, x;
    NoteZone zone;
  } zones[] = {
      {0, 30, 27, NoteZone::End},   {0, 30, 23.5f, NoteZone::Body}, {0, 30, 5, NoteZone::Start},
      {0, 30, 6, NoteZone::Body},   {0, 9, 1, NoteZone::Start},     {0, 9, 4.5f, NoteZone::Body},
      {0, 9, 7, NoteZone::End},     {0, 9, 6, NoteZone::Body},
  };
  for (const auto& z : zones) EXPECT_EQ(note_zone(z.x0, z.x1, z.x), z.zone) << z.x1 << " at " << z.x;
}

TEST(RollEditing, SnappingAndAlt) {
  EXPECT_EQ(snap_nearest(2.3, 0.25, false), 2.25);
  EXPECT_EQ(snap_nearest(2.38, 0.25, false), 2.5);
  EXPECT_EQ(snap_down(2.49, 0.25, false), 2.25);
  EXPECT_EQ(snap_down(2.3, 0.25, true), 2.3);
  EXPECT_EQ(snap_nearest(2.3, 0.25, true), 2.3);
  EXPECT_EQ(resize_minimum(0.5, false), 0.5);
  EXPECT_EQ(resize_minimum(0.5, true), 0.03125);
}

TEST(RollEditing, MoveBoundsKeepTheGroupOnTheClipAndTheKeys) {
  const std::vector<Note> notes{{0.5, 1, 0.8f, 120}, {2, 1, 0.8f, 60}, {3, 1, 0.8f, 127}};
  const std::vector<size_t> group{0, 1};
  // Left past beat 0: the earliest note stops there; up past 127: the highest stops there.
  EXPECT_EQ(note_move(notes, group, 1, -5, 90), (NoteMove{-0.5, 7}));
  EXPECT_EQ(note_move(notes, group, 1, 3, 50), (NoteMove{1, -10}));
  EXPECT_EQ(note_move(notes, {2}, 2, 3.25, 130), (NoteMove{0.25, 0}));
  EXPECT_EQ(note_move(notes, {2}, 2, 3, 0), (NoteMove{0, -127}));
  // A key past 127 from a file: the bounds cross and the keys stay.
  const std::vector<Note> odd{{0, 1, 0.8f, 200}, {0, 1, 0.8f, 10}};
  EXPECT_EQ(note_move(odd, {0, 1}, 1, 0, 20).dk, 0);
  EXPECT_EQ(bounded_key_step(12, {0, 1}, odd), 0);
  EXPECT_EQ(bounded_key_step(12, {0}, notes), 7);
  EXPECT_EQ(bounded_key_step(1, {2}, notes), 0);
  EXPECT_EQ(bounded_key_step(-1, {9}, notes), 0);  // no listed note
  EXPECT_EQ(lowest_selected_key({0, 1, 7}, notes), 60);
  EXPECT_EQ(highest_selected_key({7}, notes), std::nullopt);
}

TEST(RollEditing, ResizeStartKeepsTheEndAndTheMinimum) {
  const struct {
    Beat b, end, minimum, start;
  } cases[] = {{1, 3, 0.25, 1}, {2.9, 3, 0.25, 2.75}, {-1, 3, 0.25, 0}, {0.5, 0.1, 0.25, 0}, {2.99, 3, 0.03125, 2.96875}};
  for (const auto& c : cases) {
    const auto [start, length] = resized_start(c.b, c.end, c.minimum);
    EXPECT_DOUBLE_EQ(start, c.start) << c.b;
    EXPECT_DOUBLE_EQ(start + length, c.end);
  }
}

TEST(RollEditing, WorkingSelectionFollowsTheFocusedNote) {
  EXPECT_EQ(working_selection({1, 2}, 2, 5), (std::vector<size_t>{1, 2}));
  EXPECT_EQ(working_selection({1, 2}, 1, 5), (std::vector<size_t>{1}));  // focus elsewhere: it alone
  EXPECT_EQ(working_selection({1, 2}, std::nullopt, 5), (std::vector<size_t>{}));
  EXPECT_EQ(working_selection({7, 1, 9}, 9, 5), (std::vector<size_t>{1}));  // stale indices dropped
  std::vector<size_t> s{1, 2, 3};
  pick_note(s, 2, false);
  EXPECT_EQ(s, (std::vector<size_t>{1, 3, 2}));
  pick_note(s, 4, true);
  EXPECT_EQ(s, (std::vector<size_t>{1, 3, 2, 4}));
  pick_note(s, 0, false);
  EXPECT_EQ(s, (std::vector<size_t>{0}));
  toggle_note(s, 0);
  EXPECT_TRUE(s.empty());
}

TEST(RollEditing, MarqueeAddsNotesInListOrderAfterTheBase) {
  const RollView v = view_of();
  // Rows: key 72 at 0..15, 71 at 15..30, 70 at 30..45.
  const std::vector<Note> notes{{0, 1, 0.8f, 70}, {2, 1, 0.8f, 72}, {0.5, 0.5, 0.8f, 71}, {5, 1, 0.8f, 72}};
  const Point a{76 + 20, 5}, b{76 + 200, 40};  // beats 0.22..2.44, keys 72..70
  EXPECT_EQ(marquee_selection({}, notes, v, a, b), (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(marquee_selection({}, notes, v, b, a), (std::vector<size_t>{0, 1, 2}));  // either corner first
  EXPECT_EQ(marquee_selection({3, 1}, notes, v, a, b), (std::vector<size_t>{3, 1, 0, 2}));  // Shift: base kept
  EXPECT_EQ(marquee_selection({}, notes, v, a, {76 + 30, 6}), (std::vector<size_t>{}));  // shrunk: dropped again
  // Touching edges count: the rectangle's bottom on row 71's top.
  EXPECT_EQ(marquee_selection({}, notes, v, {76 + 50, 0}, {76 + 60, 15}), (std::vector<size_t>{2}));
}

TEST(RollEditing, BadgesFollowTheirNotesAndTheHoverCrossesToThem) {
  const RollView v = view_of();
  const std::vector<Note> notes{{0, 1, 0.8f, 70}, {10.9, 0.2, 0.8f, 70}};
  EXPECT_EQ(badge_notes({3, 1}, 1, 0), (std::vector<size_t>{0, 1, 3}));
  EXPECT_EQ(badge_notes({1, 4, 7}, 5, 4), (std::vector<size_t>{1, 4, 5, 7}));  // already in order
  EXPECT_EQ(badge_notes({1, 4, 7}, 9, 0), (std::vector<size_t>{0, 1, 4, 7, 9}));
  const auto sq = badge_square(notes[0], v);
  ASSERT_TRUE(sq);
  EXPECT_EQ(*sq, (Rect{76 + 90 + 1, 31.5f, 76 + 90 + 13, 43.5f}));
  EXPECT_FALSE(badge_square(notes[1], v));  // its note ends beyond the grid's right edge
  NoteHoverState prev;
  prev.hover_active = true;
  prev.hover_note = 0;
  EXPECT_EQ(hovered_note(notes, v, Point{76 + 90 + 2, 35}, prev), 0u);  // in the gap, near the badge
  EXPECT_EQ(hovered_note(notes, v, Point{76 + 90 + 16, 35}, prev), std::nullopt);
  EXPECT_EQ(hovered_note(notes, v, Point{76 + 45, 35}, NoteHoverState{}), 0u);
  EXPECT_EQ(hovered_note(notes, v, std::nullopt, prev), std::nullopt);
  const Rect popup{200, 30, 260, 60}, badge = *sq;
  EXPECT_TRUE(popup_closes(true, false, Point{210, 40}, popup, badge));
  EXPECT_FALSE(popup_closes(false, true, Point{210, 40}, popup, badge));
  EXPECT_FALSE(popup_closes(false, true, Point{170, 35}, popup, badge));
  EXPECT_TRUE(popup_closes(false, true, Point{500, 40}, popup, badge));
  EXPECT_TRUE(popup_closes(false, true, std::nullopt, popup, badge));
}

// The keyboard commands on the demo's chord clip.
struct RollKeys : testing::Test {
  std::vector<Note>& notes() { return *clip_notes(*app, 0, 0); }
  // One frame's keys; returns how many snapshots they took.
  size_t press(std::vector<KeyEvent> keys) {
    FrameInput in;
    in.keys = std::move(keys);
    const size_t before = app->undo_stack.size();
    run_roll_keys(*app, 0, 0, working, in);
    left = in.keys;
    return app->undo_stack.size() - before;
  }
  static KeyEvent key(Key k, bool ctrl = false, bool shift = false) { return {k, true, false, {ctrl, shift}}; }
  std::unique_ptr<AppState> app = test::make_test_app();
  std::vector<size_t> working;
  std::vector<KeyEvent> left;
};

TEST_F(RollKeys, SelectionCommandsTakeTheirKeysAndActOnTheFramesStartingSelection) {
  EXPECT_EQ(press({key(Key::A, true)}), 0u);
  EXPECT_EQ(working.size(), 12u);
  EXPECT_EQ(working.back(), 11u);
  EXPECT_TRUE(left.empty());
  // Esc with Shift still clears; Up in the same frame acts on the selection of before (one note).
  working = {2};
  EXPECT_EQ(press({key(Key::Escape, false, true), key(Key::Up), key(Key::P)}), 1u);
  EXPECT_TRUE(working.empty());
  EXPECT_EQ(notes()[2].key, 65);
  ASSERT_EQ(left.size(), 1u);  // keys the roll has no use for stay for later readers
  EXPECT_EQ(left[0].key, Key::P);
  // Without a selection the editing keys are left alone.
  EXPECT_EQ(press({key(Key::Up), key(Key::U, true)}), 0u);
  EXPECT_EQ(left.size(), 2u);
  // Ctrl+Esc is no Esc.
  working = {2};
  press({key(Key::Escape, true)});
  EXPECT_EQ(working, (std::vector<size_t>{2}));
}

TEST_F(RollKeys, TransposeQuantizeLengthAndShiftBounds) {
  notes() = {{0.1, 0.25, 0.8f, 120}, {1.13, 1, 0.8f, 100}, {2, 1, 0.8f, 127}};
  working = {0, 1};
  EXPECT_EQ(press({key(Key::Up, false, true)}), 1u);  // Shift+Up at 120: +7 only
  EXPECT_EQ(notes()[0].key, 127);
  EXPECT_EQ(notes()[1].key, 107);
  EXPECT_EQ(press({key(Key::Up)}), 0u);  // Up at 127: nothing, no snapshot
  EXPECT_EQ(notes()[0].key, 127);
  EXPECT_EQ(press({key(Key::Down, false, true)}), 1u);
  EXPECT_EQ(notes()[0].key, 115);

  EXPECT_EQ(press({key(Key::Left)}), 1u);  // earliest at 0.1 with grid 0.25: 0.1 earlier
  EXPECT_DOUBLE_EQ(notes()[0].start, 0);
  EXPECT_DOUBLE_EQ(notes()[1].start, 1.03);
  EXPECT_EQ(press({key(Key::Left)}), 0u);  // already at the clip's start
  EXPECT_EQ(press({key(Key::Right)}), 1u);
  EXPECT_DOUBLE_EQ(notes()[0].start, 0.25);

  EXPECT_EQ(press({key(Key::Left, false, true)}), 1u);  // Shift+Left at the grid length keeps it
  EXPECT_DOUBLE_EQ(notes()[0].length, 0.25);
  EXPECT_DOUBLE_EQ(notes()[1].length, 0.75);
  press({key(Key::Right, false, true)});
  EXPECT_DOUBLE_EQ(notes()[1].length, 1);

  EXPECT_EQ(press({key(Key::U, true)}), 1u);
  EXPECT_DOUBLE_EQ(notes()[1].start, 1.25);  // 1.28 to the nearest quarter
  EXPECT_DOUBLE_EQ(notes()[2].start, 2);     // unselected: untouched
}

TEST_F(RollKeys, CommandsGrowTheClipToWholeBars) {
  notes() = {{15, 1, 0.8f, 60}};
  working = {0};
  press({key(Key::Right)});
  EXPECT_EQ(clip_at(app->project, 0, 0)->length, 20);
}

TEST(RollAudition, SlidingOverThreeRowsPlaysThreeKeysOneAfterTheOther) {
  auto app = test::make_test_app();
  auto voices = [&] {
    std::lock_guard lock(app->audio_output.engine->mutex);
    std::map<int, std::pair<int, int>> by_key;  // key -> (held, releasing) live voices
    for (const Voice& v : app->audio_output.engine->renderer.voices)
      if (v.live) (v.release_time ? by_key[v.key].second : by_key[v.key].first)++;
    return by_key;
  };
  using V = std::map<int, std::pair<int, int>>;
  for (std::optional<uint8_t> k : {std::optional<uint8_t>(60), std::optional<uint8_t>(60), std::optional<uint8_t>(59)})
    roll_audition_step(*app, k);
  EXPECT_EQ(voices(), (V{{60, {0, 1}}, {59, {1, 0}}}));
  roll_audition_step(*app, 58);
  EXPECT_EQ(voices(), (V{{60, {0, 1}}, {59, {0, 1}}, {58, {1, 0}}}));
  EXPECT_EQ(app->held_keys, (std::unordered_set<uint8_t>{58}));
  roll_audition_step(*app, std::nullopt);  // the release
  EXPECT_EQ(voices(), (V{{60, {0, 1}}, {59, {0, 1}}, {58, {0, 1}}}));
  EXPECT_TRUE(app->held_keys.empty());
  EXPECT_FALSE(app->roll_held_key);
}

}  // namespace
}  // namespace quivertane

namespace quivertane {
namespace {

TEST(ClipLengthField, OneSnapshotPerPointerGestureAndNotesPastTheEndStay) {
  auto app = test::make_test_app();
  GuiContext ctx;
  for (Beat len : {12.0, 8.0, 0.25}) set_selected_clip_length(*app, ctx, len);
  EXPECT_EQ(app->undo_stack.size(), 1u);
  EXPECT_EQ(clip_at(app->project, 0, 0)->length, 0.25);
  EXPECT_EQ(clip_at(app->project, 0, 0)->notes()->size(), 12u);
  end_undo_gesture(ctx);  // the button went up
  set_selected_clip_length(*app, ctx, 4);
  EXPECT_EQ(app->undo_stack.size(), 2u);
  end_undo_gesture(ctx);
  app->selection = Selection::clip_at(0, 9);  // stale: nothing, no snapshot
  set_selected_clip_length(*app, ctx, 16);
  EXPECT_EQ(app->undo_stack.size(), 2u);
}

}  // namespace
}  // namespace quivertane
