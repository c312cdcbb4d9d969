#include <gtest/gtest.h>

#include "edit/clip_ops.h"
#include "edit/edit_fixtures.h"
#include "edit/undo.h"
#include "support/project_equality.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

// A distinct, recognisable edit: the tempo names the step.
void edit_bpm(AppState& app, double bpm) {
  push_undo(app);
  app.project.bpm = bpm;
}

TEST(Undo, KeepsTheNewest100AndTheEarliestStateIsLost) {
  auto app = test::make_test_app();
  for (int i = 1; i <= 101; ++i) edit_bpm(*app, 100 + i);
  EXPECT_EQ(app->undo_stack.size(), UNDO_DEPTH);
  for (int i = 0; i < 100; ++i) undo(*app);
  EXPECT_EQ(app->project.bpm, 101);  // the state before edit 1 (bpm 100) was dropped
  EXPECT_EQ(app->redo_stack.size(), 100u);
  const uint64_t gen = app->project_generation;
  undo(*app);  // the 101st does nothing at all
  EXPECT_EQ(app->project.bpm, 101);
  EXPECT_EQ(app->project_generation, gen);
  redo(*app);
  EXPECT_EQ(app->project.bpm, 102);
  EXPECT_EQ(app->undo_stack.size() + app->redo_stack.size(), UNDO_DEPTH);
}

TEST(Undo, EditAfterUndoEmptiesRedo) {
  auto app = test::make_test_app();
  edit_bpm(*app, 120);
  edit_bpm(*app, 130);
  undo(*app);
  ASSERT_EQ(app->redo_stack.size(), 1u);
  edit_bpm(*app, 140);
  EXPECT_TRUE(app->redo_stack.empty());
  redo(*app);
  EXPECT_EQ(app->project.bpm, 140);
  undo(*app);
  EXPECT_EQ(app->project.bpm, 120);
}

TEST(Undo, EmptyStackLeavesEverythingAlone) {
  auto app = test::make_test_app();
  app->status = "kept";
  app->selected_notes = {1, 2};
  app->focused_note = 1;
  const auto snapshot = app->audio_output.engine->project;
  undo(*app);
  redo(*app);
  EXPECT_EQ(app->status, "kept");
  EXPECT_EQ(app->selected_notes, (std::vector<size_t>{1, 2}));
  EXPECT_EQ(app->focused_note, 1u);
  EXPECT_EQ(app->audio_output.engine->project, snapshot);  // nothing published
  EXPECT_EQ(app->project_generation, 0u);
}

TEST(Undo, UndoOfAddedTrackRepairsIndicesAndPublishes) {
  auto app = test::make_test_app();
  add_track_with_instrument(*app, 5);
  ASSERT_EQ(app->current_track, 3u);
  app->selection = Selection::clip_at(3, 0);
  undo(*app);
  EXPECT_EQ(app->project.tracks.size(), 3u);
  EXPECT_EQ(app->current_track, 2u);
  EXPECT_FALSE(app->selection.has_clip);
  EXPECT_EQ(app->audio_output.engine->project->tracks.size(), 3u);

  // A selection still in range stays, even if it now names another clip.
  redo(*app);
  app->selection = Selection::clip_at(1, 0);
  app->focused_note = 0;
  undo(*app);
  EXPECT_EQ(app->selection, Selection::clip_at(1, 0));
  EXPECT_FALSE(app->focused_note);

  // With no tracks left the current track is 0.
  auto empty = test::make_test_app(Project{});
  add_track_with_instrument(*empty, 0);
  undo(*empty);
  EXPECT_TRUE(empty->project.tracks.empty());
  EXPECT_EQ(empty->current_track, 0u);
}

TEST(Undo, LeavesPlayheadAndClipboardButRestoresLoopRegionAndTempo) {
  auto app = test::make_test_app();
  push_undo(*app);
  app->project.loop_region = LoopRegion{4, 8, true};
  app->project.bpm = 90;
  app->playhead = 3;
  app->clipboard = ClipboardNotes{{Note{0, 1, 0.5f, 60}}};
  undo(*app);
  EXPECT_FALSE(app->project.loop_region);
  EXPECT_EQ(app->project.bpm, 100);
  EXPECT_EQ(app->playhead, 3);
  EXPECT_TRUE(std::holds_alternative<ClipboardNotes>(app->clipboard));
}

TEST(Undo, SnapshotsShareAudioBuffers) {
  Project p;
  Track t = new_track("Audio", AUDIO_TRACK, 0);
  AudioBuffer buf = make_audio_buffer(AudioSamples(1000, 0.25f));
  t.clips.push_back(make_audio_clip("Take", 0, buf));
  p.tracks.push_back(std::move(t));
  auto app = test::make_test_app(std::move(p));
  push_undo(*app);
  EXPECT_EQ(*restore_project(app->undo_stack.back()).tracks[0].clips[0].audio(), buf);
}

TEST(Undo, OnePerGesture) {
  auto app = test::make_test_app();
  GuiContext ctx;
  // One knob dragged over 50 frames, then released; then a second drag.
  for (int drag = 0; drag < 2; ++drag) {
    for (int frame = 0; frame < 50; ++frame) test::control_frame(*app, ctx);
    end_undo_gesture(ctx);
  }
  EXPECT_EQ(app->undo_stack.size(), 2u);
  // A value of another type under the id reads as "no snapshot yet".
  ctx.temp.set<int>(UNDO_GESTURE_ID, 1);
  test::control_frame(*app, ctx);
  EXPECT_EQ(app->undo_stack.size(), 3u);
}

TEST(ProjectGeneration, EveryReplacementMovesIt) {
  auto app = test::make_test_app();
  uint64_t last = app->project_generation;
  const auto moved = [&] {
    const bool m = app->project_generation > last;
    last = app->project_generation;
    return m;
  };
  push_undo(*app);
  EXPECT_TRUE(moved());
  undo(*app);
  EXPECT_TRUE(moved());
  redo(*app);
  EXPECT_TRUE(moved());
  note_project_replaced(*app);  // open, new project
  EXPECT_TRUE(moved());
  // Commands that change nothing, and ones that are refused, leave it.
  select_clip(*app, 0, 0);
  remove_track(*app, 99);
  EXPECT_FALSE(moved());
  undo(*app);
  EXPECT_TRUE(moved());
  undo(*app);  // empty stack
  EXPECT_FALSE(moved());
}

}  // namespace
}  // namespace quivertane
