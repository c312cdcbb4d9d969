// The open gesture's life without a window: what a view sees of it before and after the
// frame's handling noticed that something else replaced the project, and how it ends.
#include <gtest/gtest.h>

#include "edit/clip_ops.h"
#include "edit/edit_fixtures.h"
#include "edit/gesture.h"
#include "edit/note_ops.h"
#include "edit/undo.h"

namespace quivertane {
namespace {

TEST(Gesture, AReplacedProjectAbandonsTheDragWhichEndsOnlyByItsKind) {
  auto app = test::edit_app();
  begin_gesture(*app, ClipMoveDrag{1, 0, 0.5}, GestureUndo::Now);
  EXPECT_EQ(app->undo_stack.size(), 1u);
  ASSERT_TRUE(current_gesture<ClipMoveDrag>(*app));
  EXPECT_EQ(current_gesture<ClipMoveDrag>(*app)->grab_offset, 0.5);
  EXPECT_FALSE(current_gesture<ClipEdgeDrag>(*app));
  EXPECT_EQ(drag_mode(app->gesture), DragMode::MoveClip);

  push_undo(*app);  // an edit from elsewhere: an assistant's, a key's
  // Until the drag's own handling looks, a cursor or a painting still shows it.
  EXPECT_TRUE(open_gesture<ClipMoveDrag>(*app));
  EXPECT_FALSE(current_gesture<ClipMoveDrag>(*app));
  EXPECT_FALSE(open_gesture<ClipMoveDrag>(*app));
  EXPECT_EQ(drag_mode(app->gesture), DragMode::None);
  // Abandoned, it stays the press's gesture until the pointer lets go of that kind of drag.
  end_gesture<NoteEndDrag>(*app);
  EXPECT_TRUE(std::holds_alternative<ClipMoveDrag>(app->gesture.drag));
  end_gesture<ClipMoveDrag>(*app);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app->gesture.drag));
  EXPECT_EQ(app->undo_stack.size(), 2u);
}

TEST(Gesture, ANoteDragEditsOnlyTheClipItBeganOn) {
  auto app = test::edit_app();
  begin_note_drag(*app, NoteMoveDrag{1, 0, 2, 0, 0.25}, GestureUndo::Now);
  EXPECT_TRUE(note_drag_current(*app, 1, 0));
  EXPECT_EQ(drag_mode(app->gesture), DragMode::MoveNotes);
  // Another clip shown in the roll (selected by a key or an assistant) ends it.
  EXPECT_FALSE(note_drag_current(*app, 0, 0));
  EXPECT_FALSE(note_drag_current(*app, 1, 0));
  EXPECT_EQ(drag_mode(app->gesture), DragMode::None);
  // Only note drags begin here.
  begin_note_drag(*app, ReorderDrag{0}, GestureUndo::Now);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app->gesture.drag));
  EXPECT_EQ(app->undo_stack.size(), 1u);
}

TEST(Gesture, AMarkTellsAMenuThatTheProjectWasReplaced) {
  auto app = test::edit_app();
  const ProjectMark opened = mark_project(*app);
  select_clip(*app, 1, 0);  // selecting replaces nothing
  EXPECT_FALSE(project_replaced_since(*app, opened));
  remove_track(*app, 2);
  EXPECT_TRUE(project_replaced_since(*app, opened));
  const ProjectMark later = mark_project(*app);
  undo(*app);
  EXPECT_TRUE(project_replaced_since(*app, later));
}

}  // namespace
}  // namespace quivertane
