/*
 * Tests for dropping a dragged instrument on the timeline. instrument_drop_target maps the
 * pointer's height to either inserting a new track or replacing a row's instrument.
 * drop_clip_start picks the bar where the new track's clip starts. drop_dragged_instrument applies
 * the whole drop as one undoable step and clears the drag. drag_card_layout places the card that
 * follows the pointer. The tests assume 112-point rows below a lane top at y 146.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/instrument_drop.h"
#include "arrangement/drop_target.h"
#include "edit/undo.h"
#include "model/effect_settings.h"
#include "support/project_equality.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

using DT = DropTarget;

std::vector<Track> tracks_of(std::initializer_list<InstrumentId> instruments) {
  std::vector<Track> out;
  // The running count is passed as each track's third argument.
  for (InstrumentId id : instruments) out.push_back(new_track("t", id, out.size()));
  return out;
}

// f is the pointer's fraction of the way down its row, e.g. 20 / 112 ≈ 0.18. The top quarter
// inserts above, the bottom quarter inserts below, and the middle (including exactly 0.25 and
// 0.75) replaces. An audio track is never replaced: it splits at half, and exactly half goes
// below. A NaN height inserts at 0.
TEST(InstrumentDropTarget, OuterQuartersInsertMiddleReplacesAudioSplitsAtHalf) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  const auto two = tracks_of({0, 4});
  const auto audio_first = tracks_of({AUDIO_TRACK, 4});
  const struct {
    const std::vector<Track>* tracks;
    float y, vscroll;
    DT want;
  } cases[] = {
      {&two, 20, 0, DT::insert(0)},           // f = 0.18
      {&two, 56, 0, DT::replace(0)},          // f = 0.5
      {&two, 100, 0, DT::insert(1)},          // f = 0.89
      {&two, 28, 0, DT::replace(0)},          // f = 0.25 exactly
      {&two, 84, 0, DT::replace(0)},          // f = 0.75 exactly
      {&two, 112 + 56, 0, DT::replace(1)},
      {&two, -30, 0, DT::insert(0)},          // over the ruler
      {&two, 224, 0, DT::insert(2)},          // right below the last row
      {&two, 5000, 0, DT::insert(2)},         // far below
      {&two, 20, 112, DT::insert(1)},         // scrolled by one row
      {&two, NaN, 0, DT::insert(0)},
      {&audio_first, 44.8f, 0, DT::insert(0)},  // f = 0.4
      {&audio_first, 67.2f, 0, DT::insert(1)},  // f = 0.6
      {&audio_first, 56, 0, DT::insert(1)},     // exactly the middle: below
  };
  // Heights in the table are relative to the lanes, so the 146-point lane top is added back here.
  for (const auto& c : cases)
    EXPECT_EQ(instrument_drop_target(c.y + 146, 146, c.vscroll, *c.tracks), c.want) << c.y << " / " << c.vscroll;
  // With no tracks, every height inserts at 0.
  for (float y : {-100.0f, 0.0f, 50.0f, 900.0f}) EXPECT_EQ(instrument_drop_target(y, 146, 0, {}), DT::insert(0));
}

TEST(InstrumentDropClipStart, TheBarUnderThePointerOrZeroOverTheHeaders) {
  const Rect lanes{550, 146, 1300, 700};
  const struct {
    float x, px_per_beat;
    Beat scroll, want;
  } cases[] = {
      {550 + 9.5f * 36, 36, 0, 8},  {550, 36, 0, 0},        {549, 36, 0, 0},    {400, 36, 100, 0},
      {550 + 3.9f * 36, 36, 0, 0},  {550 + 36, 36, 6, 4},    {550, 36, -9, 0},   {560, 0, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(drop_clip_start(c.x, lanes, c.px_per_beat, c.scroll), c.want) << c.x;
}

// The timeline as it is once drawn: 250 points of headers and 46 of ruler.
struct DropTest : ::testing::Test {
  std::unique_ptr<AppState> app = test::make_test_app();
  void SetUp() override {
    // The timeline spans x 300–1300 and y 100–700, with lanes from x 550 and y 146.
    app->timeline_rect = Rect{300, 100, 1300, 700};
    app->lane_origin = Rect{550, 146, 1300, 700};
    // A status of "before" shows whether a drop wrote a status at all.
    app->status = "before";
  }
  void drop(InstrumentId id, std::optional<Point> at) {
    app->dragged_instrument = id;
    drop_dragged_instrument(*app, at);
  }
};

TEST_F(DropTest, ReleasesOutsideTheTimelineChangeNothing) {
  const Project before = app->project;
  const struct {
    bool drawn;
    std::optional<Point> at;
    const char* status;
  } cases[] = {
      {false, Point{700, 300}, "Drop cancelled."},  // the timeline was never drawn
      {true, Point{200, 300}, "Drop cancelled."},   // over the browser
      {true, Point{700, 60}, "Drop cancelled."},    // over the transport bar
      {true, std::nullopt, "before"},               // the pointer left the window
  };
  for (const auto& c : cases) {
    // SetUp is run again because the previous case may have emptied the rectangles.
    SetUp();
    // Empty rectangles mean the timeline was never drawn.
    if (!c.drawn) app->timeline_rect = app->lane_origin = Rect{};
    drop(12, c.at);
    EXPECT_EQ(app->status, c.status);
    // Every outcome, cancelled or not, ends the drag. No case changes the project or adds an undo
    // entry.
    EXPECT_EQ(app->dragged_instrument, AUDIO_TRACK);
    EXPECT_EQ(app->project, before);
    EXPECT_TRUE(app->undo_stack.empty());
  }
}

TEST_F(DropTest, InsertsATrackWithOneEmptyClipAndSelectsIt) {
  const int32_t top_key = app->roll_top_key;
  app->roll_scroll = 7;
  app->focused_note = 2;
  app->selected_notes = {1, 2};
  drop(17, Point{550 + 9.5f * 36, 146 + 20});  // Warm Pad, top quarter of the first row
  ASSERT_EQ(app->project.tracks.size(), 4u);
  const Track& t = app->project.tracks[0];
  EXPECT_EQ(t.name, "Warm Pad");
  EXPECT_EQ(t.instrument, 17);
  // The colour comes from the 3 tracks present before the drop.
  EXPECT_EQ(t.color_index, 3u);
  EXPECT_EQ(t.volume, 0.8f);
  EXPECT_EQ(t.pan, 0.0f);
  EXPECT_FALSE(t.mute || t.solo);
  EXPECT_EQ(t.effect_settings, EffectSettings{});
  EXPECT_TRUE(t.automation_lanes.empty());
  ASSERT_EQ(t.clips.size(), 1u);
  // x 550 + 9.5 × 36 is beat 9.5, so the clip starts at bar 8.
  EXPECT_EQ(t.clips[0], make_midi_clip("Clip", 8, 4));
  EXPECT_EQ(app->project.tracks[1].name, "Grand Piano");  // the old first track moved down
  EXPECT_EQ(app->current_track, 0u);
  EXPECT_EQ(app->selection, Selection::clip_at(0, 0));
  EXPECT_FALSE(app->focused_note);
  EXPECT_TRUE(app->selected_notes.empty());
  EXPECT_EQ(app->roll_scroll, 0);
  EXPECT_EQ(app->roll_top_key, top_key);
  EXPECT_EQ(app->status, "New track: Warm Pad");
  EXPECT_EQ(app->dragged_instrument, AUDIO_TRACK);
  // test::plays compares the engine's project with the app's, showing the drop was published to
  // the engine.
  EXPECT_TRUE(test::plays(*app->audio_output.engine->project, app->project));  // published
  undo(*app);
  // A single undo removes the whole drop.
  EXPECT_EQ(app->project.tracks.size(), 3u);
  EXPECT_EQ(app->project.tracks[0].name, "Grand Piano");
}

TEST_F(DropTest, WhereAReleaseLands) {
  const struct {
    Point at;
    size_t index;  // of the new track, or of the changed one
    bool replaced;
    Beat start;
  } cases[] = {
      {{400, 146 + 20}, 0, false, 0},           // over the headers: beat 0
      {{700, 120}, 0, false, 4},                // over the ruler, inside the timeline
      {{700, 146 + 100}, 1, false, 4},         // beat 4.17: the second bar
      {{700, 146 + 112 + 56}, 1, true, 0},      // middle of the second row
      {{700, 146 + 3 * 112 + 5}, 3, false, 4},  // below the last row
      {{1400, 900}, 3, false, 20},              // right of and below the timeline (bottom panel)
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh 3-track app.
    app = test::make_test_app();
    SetUp();
    drop(6, c.at);  // Strings Pad
    EXPECT_EQ(app->dragged_instrument, AUDIO_TRACK);
    EXPECT_EQ(app->undo_stack.size(), 1u) << c.at.y;
    if (c.replaced) {
      ASSERT_EQ(app->project.tracks.size(), 3u);
      EXPECT_EQ(app->project.tracks[c.index].instrument, 6);
      EXPECT_EQ(app->project.tracks[c.index].name, "Strings Pad");
      EXPECT_EQ(app->project.tracks[c.index].clips.size(), 1u);  // clips kept
      EXPECT_EQ(app->status, "Instrument changed to Strings Pad - notes and clips are kept.");
    } else {
      ASSERT_EQ(app->project.tracks.size(), 4u) << c.at.y;
      EXPECT_EQ(app->project.tracks[c.index].name, "Strings Pad") << c.at.y;
      EXPECT_EQ(app->project.tracks[c.index].clips[0].start, c.start) << c.at.x;
      EXPECT_EQ(app->status, "New track: Strings Pad");
    }
    EXPECT_EQ(app->current_track, c.index);
  }
}

TEST_F(DropTest, BelowTheTimelineAddsALastTrackEvenOverScrolledOffRows) {
  Project p;
  for (size_t i = 0; i < 8; ++i) p.tracks.push_back(new_track("T", instruments::GRAND_PIANO, i));
  app = test::make_test_app(std::move(p));
  SetUp();
  // The rows run on under the panels: y 900 would be the middle of track 6, out of sight.
  ASSERT_EQ(instrument_drop_target(900, 146, 0, app->project.tracks), DropTarget::replace(6));
  // With the lanes' bottom at 700, heights below it insert after the last track. y 690 is 544 /
  // 112 ≈ 4.86 rows down, which is the bottom quarter of row 4 and so inserts at 5.
  EXPECT_EQ(instrument_drop_target_in(900, 700, 146, 0, app->project.tracks), DropTarget::insert(8));
  EXPECT_EQ(instrument_drop_target_in(690, 700, 146, 0, app->project.tracks), DropTarget::insert(5));
  drop(6, Point{700, 900});
  ASSERT_EQ(app->project.tracks.size(), 9u);
  EXPECT_EQ(app->project.tracks[8].name, "Strings Pad");
  // Row 6 keeps its instrument.
  EXPECT_EQ(app->project.tracks[6].instrument, 0);
}

TEST_F(DropTest, ColourFollowsTheTrackCountBeforeTheDrop) {
  app->project.tracks.resize(8, app->project.tracks[0]);
  drop(0, Point{700, 146 + 8 * 112 + 10});
  // With 8, 3 and 9 tracks before a drop, the colours come out as 0, 3 and 1. This matches the
  // prior track count taken modulo 8.
  EXPECT_EQ(app->project.tracks.back().color_index, 0u);
  app->timeline_vscroll = 112 * 9;
  // A scroll of 9 rows puts y 10 into row 9, past the last of the 9 tracks, so the track is
  // appended.
  drop(0, Point{700, 146 + 10});  // scrolled: the top of row 9, past the last
  EXPECT_EQ(app->project.tracks.size(), 10u);
  EXPECT_EQ(app->project.tracks.back().color_index, 1u);
}

TEST(DragCard, FollowsThePointer) {
  const DragCardLayout l = drag_card_layout(Point{100, 50});
  // The card sits 16 right of and 12 below the pointer and is 200 × 48. The shadow extends 2 each
  // side, 2 more at the top and 6 more at the bottom. The icon is 34 square, 7 in from the card's
  // corner. Both texts start 51 in from the card's left, 16 apart vertically.
  EXPECT_EQ(l.card, (Rect{116, 62, 316, 110}));
  EXPECT_EQ(l.shadow, (Rect{114, 64, 318, 116}));
  EXPECT_EQ(l.icon, (Rect{123, 69, 157, 103}));
  EXPECT_EQ(l.name_left_centre, (Point{167, 79}));
  EXPECT_EQ(l.category_left_centre, (Point{167, 95}));
}

}  // namespace
}  // namespace quivertane
