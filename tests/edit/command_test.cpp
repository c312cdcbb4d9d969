#include <gtest/gtest.h>

#include "edit/clip_ops.h"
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

// The command shape: a refused check leaves project, history and engine as they were; a passed
// one leaves exactly one snapshot and the engine playing the changed project.
TEST(EditCommand, RunEditChecksThenSnapshotsChangesAndPublishes) {
  auto app = test::make_test_app();
  const auto published = app->audio_output.engine->project;
  const Status refused = run_edit(*app, Status(Error{"no"}), [&] { app->project.bpm = 1; });
  EXPECT_EQ(refused.error(), "no");
  EXPECT_TRUE(app->undo_stack.empty());
  EXPECT_EQ(app->audio_output.engine->project, published);
  EXPECT_NE(app->project.bpm, 1);

  app->redo_stack.resize(1);
  const Result<int> done = run_edit(*app, ok_status(), [&] {
    app->project.bpm = 90;
    return 7;
  });
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(*done, 7);
  EXPECT_EQ(app->undo_stack.size(), 1u);
  EXPECT_TRUE(app->redo_stack.empty());
  EXPECT_EQ(app->audio_output.engine->project->bpm, 90);
}

// A count-in records onto the current track when it ends: removing that track, or one above it,
// drops the count-in whoever asks; removing a track below it leaves the count-in running.
TEST(EditCommand, RemovingTheCountInsTrackDropsTheCountIn) {
  for (const auto& [removed, dropped] : {std::pair{size_t{1}, true}, {size_t{0}, true}, {size_t{2}, false}}) {
    SCOPED_TRACE(removed);
    auto app = test::make_test_app();
    app->current_track = 1;
    app->record = RecordCountIn{};
    remove_track(*app, removed);
    EXPECT_EQ(std::holds_alternative<RecordIdle>(app->record), dropped);
    EXPECT_EQ(app->status, "Track deleted (Ctrl+Z to undo)");
  }
}

}  // namespace
}  // namespace quivertane
