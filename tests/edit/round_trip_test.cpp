/*
 * Undo and redo round trips over the shared song. Each step's project is recorded so that every
 * undo can be checked against the state it should restore. After each undo, plays checks the
 * engine's published project. projects_equal reports the first differing field by its path, which
 * the second test relies on.
 */
#include <gtest/gtest.h>

#include <functional>

#include "edit/automation_edit.h"
#include "edit/clip_ops.h"
#include "edit/edit_fixtures.h"
#include "edit/selection.h"
#include "edit/undo.h"

namespace quivertane {
namespace {

using test::plays;
using test::projects_equal;

// Every command of the chain changes the project and takes one snapshot, so as many undos
// as steps bring back the start, field by field, and as many redos the end.
TEST(UndoRoundTrip, ChainOfCommandsUndoesToTheStart) {
  auto app = test::edit_app();
  // One context is shared by all steps, so the knob step's frames see the same gesture.
  GuiContext ctx;
  using Step = std::function<void(AppState&)>;
  const std::vector<Step> chain = {
      [](AppState& a) { a.playhead = 10.1; select_clip(a, 0, 0); split_at_playhead(a); },
      [](AppState& a) { a.playhead = 9; trim_start_to_playhead(a); },
      [](AppState& a) { select_clip(a, 1, 0); a.focused_note = 0; a.playhead = 0.5; split_at_playhead(a); },
      [](AppState& a) { a.selected_notes = {0, 2}; duplicate_selection(a); },
      [](AppState& a) { scale_clip_time(a, 2); },
      [](AppState& a) { a.selected_notes = {1}; delete_selection(a); },
      [](AppState& a) { select_clip(a, 2, 0); normalize_or_reverse_audio(a, false); },
      [](AppState& a) { normalize_or_reverse_audio(a, true); },
      [](AppState& a) { a.playhead = 4.5; trim_end_to_playhead(a); },
      [](AppState& a) { copy_selection(a); a.playhead = 12; paste_clipboard(a); },
      [](AppState& a) { select_clip(a, 1, 0); cut_selection(a); },
      [](AppState& a) { add_track_with_instrument(a, 12); },
      [](AppState& a) { push_undo(a); add_automation_point(a, 3, 2, 0.5f); add_automation_point(a, 3, 1, 0.25f); },
      [&](AppState& a) {
        // Five control frames make one press, and only its first frame snapshots, so the 0.5 total
        // volume drop is one undo step. end_undo_gesture ends that press before remove_track runs.
        for (int frame = 0; frame < 5; ++frame) {
          test::control_frame(a, ctx);
          a.project.tracks[0].volume -= 0.1f;
        }
        end_undo_gesture(ctx);
      },
      [](AppState& a) { remove_track(a, 0); },
  };
  const Project start = app->project;
  std::vector<Project> after;
  for (size_t i = 0; i < chain.size(); ++i) {
    chain[i](*app);
    // The status is printed because a command that refused itself would leave the depth one short.
    ASSERT_EQ(app->undo_stack.size(), i + 1) << "step " << i << " status: " << app->status;
    // after[i] is the project right after step i, and each undo must restore it in reverse order.
    after.push_back(app->project);
  }
  // Counting down with i-- > 0 visits chain.size()-1 through 0 without wrapping the unsigned
  // index.
  for (size_t i = chain.size(); i-- > 0;) {
    EXPECT_TRUE(projects_equal(app->project, after[i])) << "before undo " << i;
    undo(*app);
    // Each undo also republishes, so the engine must play the restored project.
    EXPECT_TRUE(plays(*app->audio_output.engine->project, app->project));
  }
  EXPECT_TRUE(projects_equal(app->project, start));
  // Redoing every step must rebuild the final state exactly.
  for (size_t i = 0; i < chain.size(); ++i) redo(*app);
  EXPECT_TRUE(projects_equal(app->project, after.back()));
}

TEST(UndoRoundTrip, EqualityNamesTheField) {
  Project a = test::edit_song();
  Project b = a;
  // Only the velocity of clip "C"'s third note (key 65) changes, so the message must name that
  // path.
  b.tracks[1].clips[0].notes()->at(2).velocity = 0.1f;
  const auto r = projects_equal(a, b);
  EXPECT_FALSE(r);
  EXPECT_NE(std::string(r.message()).find("tracks[1].clips[0].notes[2].velocity"), std::string::npos) << r.message();
}

}  // namespace
}  // namespace quivertane
