/*
 * Tests the track header's pure helpers (subtitle text, pan dead zone, slider clicks, level bars,
 * reorder gaps, drop indicator height) with table-driven cases, then applies batches of header
 * actions to a fresh three-track app. Those batch tests check four places: the project, the undo
 * stack, the audio engine's copy of the project and the record state. Each action test builds its
 * own app through three_track_app, so no state carries between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "arrangement/track_header.h"
#include "edit/undo.h"
#include "record/recording.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

using K = TrackHeaderAction::Kind;
// Fed to each helper to check that it gives a bounded value instead of passing NaN on.
const float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(TrackHeaderMaths, Subtitles) {
  EXPECT_EQ(track_header_subtitle(new_track("x", AUDIO_TRACK, 0)), "Audio");
  EXPECT_EQ(track_header_subtitle(new_track("x", instruments::GRAND_PIANO, 0)), "Warm, two-string piano");
  EXPECT_EQ(track_header_subtitle(new_track("x", instruments::LATIN_PERCUSSION, 0)), "Congas, bongos, timbales, shakers");
}

TEST(TrackHeaderMaths, PanDeadZone) {
  const std::pair<float, float> cases[] = {{0.059f, 0}, {-0.059f, 0}, {0.06f, 0.06f}, {-0.06f, -0.06f}, {0.5f, 0.5f}};
  // Pans with a magnitude below 0.06 snap to centre; 0.06 itself and anything larger are kept as
  // given.
  for (auto [in, out] : cases) EXPECT_EQ(pan_with_dead_zone(in), out) << in;
}

TEST(TrackHeaderMaths, SliderClicks) {
  struct Case {
    float x, min, max, value;
  };
  // The volume slider is 96 px wide from x 20, the pan slider 76 px from x 142.
  const Case cases[] = {
      {20 + 0.4f * 96, 0, 1.25f, 0.5f}, {116, 0, 1.25f, 1.25f}, {500, 0, 1.25f, 1.25f},
      {0, 0, 1.25f, 0},                 {142 + 38, -1, 1, 0},   {142 + 19, -1, 1, -0.5f},
  };
  // Worked: x = 20 + 0.4 * 96 is 0.4 of the volume slider, so 0.4 * 1.25 = 0.5. On the pan slider,
  // 142 + 19 is a quarter of 76 px, so -1 + 0.25 * 2 = -0.5. The values 500 and 0 clamp to max and
  // min.
  for (const auto& c : cases) {
    // A negative minimum marks the pan cases and picks that slider's origin and width.
    const bool pan = c.min < 0;
    EXPECT_NEAR(slider_value_at(c.x, pan ? 142 : 20, pan ? 76 : 96, c.min, c.max), c.value, 1e-6) << c.x;
  }
  // A NaN position reads as the slider's minimum.
  EXPECT_EQ(slider_value_at(NaN, 20, 96, 0, 1.25f), 0);
}

TEST(TrackHeaderMaths, LevelBarWidths) {
  const std::vector<float> levels = {1.0f, 0.1f, 0.001f, 0.000001f, 4.0f, 0.0f};
  // Full scale and louder (4.0) fill the whole 96 px, 0.1 gives 64 px, and 0.001 or quieter give
  // nothing.
  const float widths[] = {96, 64, 0, 0, 96, 0};
  for (size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(level_bar_width(levels, i), widths[i], 1e-3) << i;
  // An index past the reported levels counts as silence.
  EXPECT_EQ(level_bar_width(levels, levels.size()), 0);  // not reported yet
}

TEST(ReorderTarget, GapsAndNewIndices) {
  struct Case {
    float y;  // with lanes top 46 and no scroll
    size_t from, gap, to;
  };
  // Rows are 112 px from lanes top 46. In the first case y is the top of row 3, so gap 3. Moving
  // card 0 there gives index 2, because removing the card first shifts the later ones up.
  const Case cases[] = {
      {46 + 3 * 112, 0, 3, 2},   // A between C and D: B, C, A, D
      {46, 3, 0, 0},             // D above A
      {46 + 9 * 112, 1, 4, 3},   // far below the last track: the last gap
      {0, 2, 0, 0},              // over the ruler: the first gap
      {46 + 112 + 55, 1, 1, 1},  // its own gap: no move
      {46 + 112 + 57, 1, 2, 1},  // the gap below it: no move either
      {NaN, 2, 0, 0},
  };
  // In the fifth and sixth cases, 46 + 112 + 56 is the middle of row 1: one pixel above it is gap
  // 1 and one below is gap 2. Both gaps border the card, so its index stays 1.
  for (const auto& c : cases) {
    // Arguments: pointer y, lanes top, scroll, track count, dragged track.
    const ReorderTarget t = reorder_target(c.y, 46, 0, 4, c.from);
    EXPECT_EQ(t.gap, c.gap) << c.y;
    EXPECT_EQ(t.to, c.to) << c.y;
  }
  // Scrolling by one 112 px row puts row 1 at the lanes' top, so y 46 falls in gap 1.
  EXPECT_EQ(reorder_target(46, 46, 112, 4, 3).gap, 1u);  // scrolled one row down
}

TEST(DropIndicator, HeldInsideTheLanesAndSafeWhenTheyCross) {
  // The band is held between top + 1 and bottom - 3 (47 and 497 here).
  EXPECT_EQ(drop_indicator_y(10, 46, 500), 47);
  EXPECT_EQ(drop_indicator_y(900, 46, 500), 497);
  EXPECT_EQ(drop_indicator_y(200, 46, 500), 200);
  // With bottom 48 the range inverts (47 above 45), and the top bound wins.
  EXPECT_EQ(drop_indicator_y(200, 46, 48), 47);  // a timeline too short for the band
  EXPECT_EQ(drop_indicator_y(NaN, 46, 500), 47);
}

std::unique_ptr<AppState> three_track_app() {
  Project p;
  // All three tracks share one instrument; only their names tell them apart.
  for (const char* name : {"Grand Piano", "Synth Bass", "Reggaeton Kit"}) p.tracks.push_back(new_track(name, instruments::GRAND_PIANO, p.tracks.size()));
  return test::make_test_app(std::move(p));
}

TEST(TrackHeaderActions, MixChangesPublishWithoutUndo) {
  auto app = three_track_app();
  // SetPan 0.03 lies in the dead zone and lands as 0. SetVolume names track 7, past the three
  // tracks, and the rest of the batch still applies.
  apply_track_header_actions(*app, {{K::ToggleMute, 1},
                                    {K::ToggleSolo, 2},
                                    {K::SetVolume, 0, 0.625f},
                                    {K::SetPan, 0, 0.03f},
                                    {K::SetPan, 1, -0.5f},
                                    {K::SetVolume, 7, 1.0f},
                                    {K::Select, 2}});
  const auto& t = app->project.tracks;
  EXPECT_TRUE(t[1].mute);
  EXPECT_TRUE(t[2].solo);
  EXPECT_EQ(t[0].volume, 0.625f);
  EXPECT_EQ(t[0].pan, 0.0f);
  EXPECT_EQ(t[1].pan, -0.5f);
  EXPECT_EQ(app->current_track, 2u);
  // Mix changes push no undo step, yet they reach the engine's copy of the project.
  EXPECT_TRUE(app->undo_stack.empty());
  EXPECT_TRUE(app->audio_output.engine->project->tracks[1].mute);
}

TEST(TrackHeaderActions, DeleteAndMoveAreOneUndoEachInRecordedOrder) {
  auto app = three_track_app();
  // Card 0 dragged to gap 2, then the moved card's delete: the move comes first in the list.
  apply_track_header_actions(*app, {{K::MoveTrack, 0, 0, 0, 1}, {K::DeleteTrack, 9}});
  ASSERT_EQ(app->project.tracks.size(), 3u);
  EXPECT_EQ(app->project.tracks[0].name, "Synth Bass");
  EXPECT_EQ(app->project.tracks[1].name, "Grand Piano");
  EXPECT_EQ(app->status, "Track moved.");
  apply_track_header_actions(*app, {{K::DeleteTrack, 2}});
  EXPECT_EQ(app->project.tracks.size(), 2u);
  // One undo step each for the move and the delete; they are undone in reverse, delete first.
  EXPECT_EQ(app->undo_stack.size(), 2u);
  undo(*app);
  EXPECT_EQ(app->project.tracks.back().name, "Reggaeton Kit");
  undo(*app);
  EXPECT_EQ(app->project.tracks[0].name, "Grand Piano");
}

TEST(TrackHeaderActions, DeletingTheCurrentTrackOrOneBeforeItEndsTheCountIn) {
  // Each tuple is (current, deleted, ends): deleting the current track or one before it stops the
  // count-in, and deleting one after it does not.
  for (auto [current, deleted, ends] : {std::tuple<size_t, size_t, bool>{1, 1, true}, {1, 0, true}, {0, 2, false}}) {
    auto app = three_track_app();
    app->current_track = current;
    app->count_in = true;
    // With count_in set, starting a recording enters the count-in state first.
    toggle_record(*app);
    ASSERT_TRUE(std::holds_alternative<RecordCountIn>(app->record));
    apply_track_header_actions(*app, {{K::DeleteTrack, deleted}});
    EXPECT_EQ(std::holds_alternative<RecordIdle>(app->record), ends) << current << " " << deleted;
  }
}

}  // namespace
}  // namespace quivertane
