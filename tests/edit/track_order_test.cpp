/*
 * Tests track reordering and deletion. moved_track_index maps each old index to its place after a
 * move. move_track reorders with one snapshot and carries the current track and the selected clip
 * along with their tracks. delete_track repairs the current track and the selection. The fixture's
 * one-letter track names let the order be read and compared as a string such as "ACDB".
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/edit_fixtures.h"
#include "edit/track_order.h"
#include "edit/undo.h"

namespace quivertane {
namespace {

using test::expect_one_snapshot;
using test::expect_refused;
using test::make_test_app;

// Tracks A, B, C, D; D has two clips, the others one.
std::unique_ptr<AppState> abcd_app() {
  Project p;
  for (const char* name : {"A", "B", "C", "D"}) {
    Track t = new_track(name, instruments::GRAND_PIANO, p.tracks.size());
    t.clips.push_back(make_midi_clip("c0", 0, 4));
    p.tracks.push_back(std::move(t));
  }
  // Only D gets a second clip, so a selection of clip 1 can exist only on D, which shows whether a
  // move or delete still points at it.
  p.tracks[3].clips.push_back(make_midi_clip("c1", 4, 4));
  return make_test_app(std::move(p));
}

// Concatenates the one-letter names so a whole track order compares as one string.
std::string order(const AppState& app) {
  std::string s;
  for (const auto& t : app.project.tracks) s += t.name;
  return s;
}

TEST(MovedTrackIndex, MapsEveryIndexOfFourTracks) {
  struct Case {
    size_t from, to;
    // Example: moving 1 to 3 takes B to index 3 and shifts C and D up by one, giving {0, 3, 1, 2}.
    std::vector<size_t> mapped;  // where indices 0..3 go
  };
  const Case cases[] = {
      {1, 3, {0, 3, 1, 2}},  // A, C, D, B
      {0, 2, {2, 0, 1, 3}},  // B, C, A, D
      {3, 0, {1, 2, 3, 0}},  // D, A, B, C
      {2, 2, {0, 1, 2, 3}},
  };
  for (const auto& c : cases)
    for (size_t x = 0; x < 4; ++x)
      EXPECT_EQ(moved_track_index(x, c.from, c.to), c.mapped[x]) << c.from << "->" << c.to << " x=" << x;
}

TEST(MoveTrack, ReordersAndCarriesTheCurrentTrackAndSelection) {
  struct Case {
    size_t from, to;
    const char* order;
  };
  const Case cases[] = {{1, 3, "ACDB"}, {0, 2, "BCAD"}, {3, 0, "DABC"}};
  for (const auto& c : cases) {
    auto app = abcd_app();
    // The current track (C) and the selected clip (on D) must follow their tracks, so the checks
    // below find them by name rather than by index.
    app->current_track = 2;
    app->selection = Selection::clip_at(3, 1);
    app->focused_note = 0;
    const Project before = app->project;
    ASSERT_TRUE(move_track(*app, c.from, c.to));
    EXPECT_EQ(order(*app), c.order);
    expect_one_snapshot(*app, 0, before);
    EXPECT_EQ(app->project.tracks[app->current_track].name, "C");
    EXPECT_EQ(app->project.tracks[app->selection.track].name, "D");
    EXPECT_EQ(app->selection.clip, 1u);
    // The focused note survives a move because the clip it belongs to still exists.
    EXPECT_EQ(app->focused_note, 0u);
    EXPECT_EQ(app->status, "Track moved.");
    undo(*app);
    EXPECT_EQ(order(*app), "ABCD");
  }
}

TEST(MoveTrack, RefusesMissingOrEqualIndices) {
  auto app = abcd_app();
  // 4 is past the last of four tracks, and 2 to 2 moves nowhere; moved_track_index accepts 2 to 2
  // as an identity, but move_track refuses it.
  for (auto [from, to] : {std::pair<size_t, size_t>{4, 0}, {0, 4}, {2, 2}})
    expect_refused(*app, [&, from = from, to = to] { EXPECT_FALSE(move_track(*app, from, to)); });
}

TEST(DeleteTrack, RepairsCurrentTrackAndSelectionKeepingTheStatus) {
  auto app = abcd_app();
  app->status = "before";
  app->current_track = 3;
  app->selection = Selection::clip_at(3, 1);
  app->selected_notes = {0};
  const Project before = app->project;
  ASSERT_TRUE(delete_track(*app, 3));
  expect_one_snapshot(*app, 0, before);
  // Deleting the current last track makes the new last one current. The clip selection and
  // selected notes on the deleted track are cleared, and the status is left unchanged.
  EXPECT_EQ(app->current_track, 2u);  // the new last track
  EXPECT_FALSE(app->selection.has_clip);
  EXPECT_TRUE(app->selected_notes.empty());
  EXPECT_EQ(app->status, "before");
  // Track 3 is gone now, so a second delete at that index is refused.
  expect_refused(*app, [&] { EXPECT_FALSE(delete_track(*app, 3)); });
}

TEST(DeleteTrack, ASelectionBelowKeepsItsIndicesOrIsCleared) {
  auto app = abcd_app();
  // After A is deleted the indices (2, 0) land on D's first clip, so the selection keeps its
  // numbers even though it now names another clip.
  app->selection = Selection::clip_at(2, 0);  // C's clip; after the delete D's clip 0
  ASSERT_TRUE(delete_track(*app, 0));
  EXPECT_EQ(app->selection, Selection::clip_at(2, 0));
  EXPECT_EQ(app->project.tracks[2].name, "D");

  app = abcd_app();
  app->selection = Selection::clip_at(3, 1);  // D's second clip: nothing stands there after
  ASSERT_TRUE(delete_track(*app, 0));
  EXPECT_FALSE(app->selection.has_clip);

  app = abcd_app();
  // Deleting every track leaves current_track at 0 rather than stepping below zero.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(delete_track(*app, 0));
  EXPECT_EQ(app->current_track, 0u);
  EXPECT_FALSE(app->selection.has_clip);
}

}  // namespace
}  // namespace quivertane
