#include <gtest/gtest.h>

#include "edit/clip_ops.h"
#include "edit/command.h"
#include "engine/transport.h"
#include "model/demo_project.h"
#include "support/project_equality.h"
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

TEST(EditCommand, PublishGivesTheEngineEverythingButTheNames) {
  // Every field away from its default, so that a field the copy forgot shows as a difference.
  Project p = demo_project(48000.0f);
  p.bpm = 133;
  p.loop_region = LoopRegion{4, 12, true};
  const AudioBuffer samples = make_audio_buffer(AudioSamples(480, 0.25f));
  Track audio = new_track("Take", AUDIO_TRACK, p.tracks.size());
  audio.clips.push_back(make_audio_clip("take.wav", 2, samples));
  audio.automation_lanes.push_back({"volume", {{0, 0.5f}, {4, 1.0f}}});
  audio.color_index = 5;
  audio.effect_settings.reverb.on = true;
  audio.effect_settings.eq.mid_freq = 2000;
  audio.volume = 0.3f;
  audio.pan = -0.4f;
  audio.mute = true;
  audio.solo = true;
  p.tracks.push_back(audio);

  const Project played = engine_snapshot(p);
  Project unnamed = p;
  for (Track& t : unnamed.tracks) {
    t.name.clear();
    for (Clip& c : t.clips) c.name.clear();
  }
  EXPECT_TRUE(test::projects_equal(played, unnamed));
  EXPECT_EQ(*played.tracks.back().clips[0].audio(), samples);  // shared, not copied
  EXPECT_EQ(played.tracks.back().automation_lanes[0].name, "volume");  // the engine finds lanes by name

  auto app = test::make_test_app(p);
  publish_project(*app);
  EXPECT_TRUE(test::plays(*app->audio_output.engine->project, app->project));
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
