/*
 * Tests that set_track_instrument changes a track's instrument in one undo snapshot and keeps its
 * clips. A track whose name matched the old instrument's catalogue name is renamed to the new one,
 * while a user's own name and an audio track's name stay. A missing track or an unknown id is
 * refused without touching the status line.
 */
#include <gtest/gtest.h>

#include "edit/edit_fixtures.h"
#include "edit/track_instrument.h"

namespace quivertane {
namespace {

TEST(TrackInstrument, ChangesTheInstrumentKeepsClipsAndFollowsACatalogueName) {
  auto app = test::edit_app();
  // "Bass" differs from instrument 4's catalogue name, so the later switch of this track to
  // instrument 0 must leave the name as it is.
  app->project.tracks[1].name = "Bass";  // user's own name (instrument 4 is "Synth Bass")
  app->project.tracks[0].name = "Grand Piano";
  const Project before = app->project;
  const InstrumentId clavinet = *instrument_by_name("Clavinet");
  set_track_instrument(*app, 0, clavinet);
  test::expect_one_snapshot(*app, 0, before);
  EXPECT_EQ(app->project.tracks[0].instrument, clavinet);
  EXPECT_EQ(app->project.tracks[0].name, "Clavinet");
  EXPECT_EQ(app->project.tracks[0].clips, before.tracks[0].clips);
  EXPECT_EQ(app->status, "Instrument changed to Clavinet - notes and clips are kept.");

  // Changing track 1 also makes it the current track, as the check two lines down shows.
  set_track_instrument(*app, 1, 0);
  EXPECT_EQ(app->project.tracks[1].name, "Bass");
  EXPECT_EQ(app->current_track, 1u);

  // An audio track has no catalogue name; its name stays.
  set_track_instrument(*app, 2, 5);
  EXPECT_EQ(app->project.tracks[2].instrument, 5);
  EXPECT_EQ(app->project.tracks[2].name, "Audio");
}

TEST(TrackInstrument, AMissingTrackOrAnUnknownIdChangesNothing) {
  auto app = test::edit_app();
  app->status = "before";
  // Index 3 is past the fixture's three tracks and id 33 names no catalogue instrument, so both
  // calls are refused.
  test::expect_refused(*app, [&] { set_track_instrument(*app, 3, 0); });
  test::expect_refused(*app, [&] { set_track_instrument(*app, 0, 33); });
  EXPECT_EQ(app->status, "before");
}

}  // namespace
}  // namespace quivertane
