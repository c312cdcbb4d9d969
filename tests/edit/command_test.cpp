#include <gtest/gtest.h>

#include "edit/command.h"
#include "engine/transport.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

TEST(EditCommand, PublishSwapsSnapshotAndFreesOldOnCaller) {
  auto app = test::make_test_app();
  std::weak_ptr<const Project> old = app->audio_output.engine->project;
  app->project.tracks.pop_back();
  publish_project(*app);
  EXPECT_TRUE(old.expired());
  EXPECT_EQ(app->audio_output.engine->project->tracks.size(), 2u);
}

TEST(EditCommand, SeekAndToggle) {
  EngineShared e;
  seek_to_beats(e, -3, 120, 44100);
  EXPECT_EQ(e.position, 0u);
  seek_to_beats(e, 4, 120, 44100);
  EXPECT_EQ(e.position, 88200u);
  toggle_playback(e);
  EXPECT_TRUE(e.playing);
  toggle_playback(e);
  EXPECT_FALSE(e.playing);
  EXPECT_EQ(e.position, 88200u);
}

TEST(EditCommand, RepairReferences) {
  auto app = test::make_test_app();
  app->current_track = 2;
  app->selection = Selection::clip_at(2, 0);
  app->selected_notes = {1, 2};
  app->focused_note = 1;
  app->project.tracks.pop_back();
  repair_references(*app);
  EXPECT_EQ(app->current_track, 1u);
  EXPECT_FALSE(app->selection.has_clip);
  EXPECT_TRUE(app->selected_notes.empty());
  EXPECT_FALSE(app->focused_note);
  app->project.tracks.clear();
  repair_references(*app);
  EXPECT_EQ(app->current_track, 0u);
}

}  // namespace
}  // namespace quivertane
