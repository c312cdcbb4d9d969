#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include "app/panels.h"
#include "edit/clip_ops.h"
#include "edit/note_ops.h"
#include "edit/selection.h"
#include "edit/undo.h"
#include "pianoroll/roll_geometry.h"
#include "pianoroll/roll_state.h"
#include "support/headless_gui.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

// The roll in the real panel frame of a 1360 x 920 window, the demo's chord clip selected
// and the pen on, driven with the pointer frame by frame.
struct RollFrames : testing::Test {
  RollFrames() {
    select_clip(*app, 0, 0);
    app->pen_mode = true;
    frame();
    frame();
  }
  void frame() { gui.frame([&](GuiContext& ctx) { layout_panels_step(*app, ctx); }); }
  RollView view() {
    const Rect r = gui.ctx.temp.get_or(PIANO_ROLL_RECT_ID, Rect{});
    return {r, app->roll_scroll, app->roll_px_per_beat, app->roll_top_key};
  }
  // The middle of key `key`'s row at beat `b`.
  Point at(Beat b, int key) { return {view().x_of_beat(b), view().row_top(key) + 7.5f}; }
  void move(Point p) {
    io().MousePos = ImVec2(p.x, p.y);
    frame();
  }
  void button(int b, bool down) {
    io().MouseDown[b] = down;
    frame();
  }
  void click(Point p, int b = 0) {
    move(p);
    button(b, true);
    button(b, false);
  }
  // Press at `from`, move to `to` in steps, hold there; the release is the caller's.
  void drag_to(Point from, Point to) {
    move(from);
    button(0, true);
    for (int i = 1; i <= 4; ++i) move({from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
  }
  static ImGuiIO& io() { return ImGui::GetIO(); }
  std::vector<Note>& notes() { return *clip_notes(*app, 0, 0); }

  test::HeadlessGui gui;
  std::unique_ptr<AppState> app = test::make_test_app();
};

TEST_F(RollFrames, APenClickAddsANoteOnTheGridAndAltLeavesItWhereItFell) {
  ASSERT_TRUE(view().key_visible(66));
  click(at(2.3, 66));
  ASSERT_EQ(notes().size(), 13u);
  EXPECT_EQ(notes().back(), (Note{2.25, 0.5, 0.800000011920929, 66}));
  EXPECT_EQ(app->focused_note, 12u);
  EXPECT_EQ(app->undo_stack.size(), 1u);

  undo(*app);
  io().KeyAlt = true;
  click(at(2.3, 66));
  io().KeyAlt = false;
  ASSERT_EQ(notes().size(), 13u);
  EXPECT_EQ(notes().back().start, 2.299999952316284);
}

TEST_F(RollFrames, ABodyDragMovesTheNoteAndOneUndoTakesItBack) {
  const Note e4 = notes()[2];
  ASSERT_EQ(e4.key, 64);
  drag_to(at(1.0, 64), at(2.0, 66));
  button(0, false);
  EXPECT_EQ(notes()[2].start, 1.0);
  EXPECT_EQ(notes()[2].key, 66);
  EXPECT_EQ(drag_mode(app->gesture), DragMode::None);
  EXPECT_EQ(app->undo_stack.size(), 1u);
  undo(*app);
  EXPECT_EQ(notes()[2], e4);
}

TEST_F(RollFrames, AnEndDragResizesTheGroupAndSetsThePenLength) {
  // Select the A3 and E4 chord notes (indices 0 and 2), then drag E4's end from 3.8 to 2.
  click(at(1, 57));
  io().KeyShift = true;
  click(at(1, 64));
  io().KeyShift = false;
  const Point end = at(3.8, 64);
  drag_to({end.x - 2, end.y}, at(2.0, 64));
  button(0, false);
  EXPECT_DOUBLE_EQ(notes()[2].length, 2.0);
  EXPECT_DOUBLE_EQ(notes()[0].length, 2.0);
  EXPECT_DOUBLE_EQ(notes()[1].length, 3.8);
  EXPECT_DOUBLE_EQ(app->pen_length, 2.0);
}

TEST_F(RollFrames, RightClickDeletesANoteAndKeysTransposeUnderThePointer) {
  click(at(1, 60), 1);
  EXPECT_EQ(notes().size(), 11u);
  EXPECT_FALSE(app->focused_note);

  // E4 is index 1 now. Select it, then Up and Shift+Up with the pointer over the roll.
  click(at(1, 64));
  ASSERT_EQ(app->focused_note, 1u);
  gui.ctx.input.keys = {{Key::Up, true, false, {}}};
  frame();
  gui.ctx.input.keys = {{Key::Up, true, false, {false, true}}};
  frame();
  EXPECT_EQ(notes()[1].key, 77);
}

TEST_F(RollFrames, AMarqueeSelectsWithoutThePenAndShiftKeepsTheSelection) {
  app->pen_mode = false;
  drag_to(at(0.5, 65), at(1.5, 56));
  EXPECT_EQ(app->selected_notes, (std::vector<size_t>{0, 1, 2}));
  button(0, false);
  io().KeyShift = true;
  drag_to(at(4.5, 61), at(5, 52));
  button(0, false);
  io().KeyShift = false;
  EXPECT_EQ(app->selected_notes, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(app->undo_stack.size(), 0u);
  click(at(6.5, 58));  // a single click on empty grid clears it
  EXPECT_TRUE(app->selected_notes.empty());
  EXPECT_EQ(notes().size(), 12u);
  click(at(6.5, 58));  // and a double click adds a note there
  ASSERT_EQ(notes().size(), 13u);
  EXPECT_EQ(notes().back().start, 6.5);
  EXPECT_EQ(notes().back().key, 58);
}

TEST_F(RollFrames, ThePenShowsTheCrosshairEdgesTheResizeArrowAndBadgesTheHand) {
  move(at(6.5, 58));  // empty grid
  EXPECT_EQ(gui.ctx.cursor, CursorKind::Crosshair);
  move(at(2.0, 64));  // E4's body
  EXPECT_EQ(gui.ctx.cursor, CursorKind::Crosshair);
  const Point end = at(3.8, 64);
  move({end.x - 2, end.y});
  EXPECT_EQ(gui.ctx.cursor, CursorKind::ResizeHorizontal);
  click(at(1, 64));
  move({view().x_of_beat(3.8) + 7, view().row_top(64) + 7.5f});
  EXPECT_EQ(gui.ctx.cursor, CursorKind::PointingHand);
  app->pen_mode = false;
  move(at(6.5, 58));
  EXPECT_EQ(gui.ctx.cursor, std::nullopt);
}

// What must not outlive the frames in which the roll's editing runs.
TEST_F(RollFrames, HidingThePanelUnderAHeldKeyEndsTheAudition) {
  const RollView v = view();
  move({v.grid_left() - 30, v.row_top(64) + 7});
  button(0, true);
  ASSERT_EQ(app->roll_held_key, 64);
  EXPECT_TRUE(app->held_keys.contains(64));
  app->show_detail = false;
  frame();
  EXPECT_FALSE(app->roll_held_key);
  EXPECT_TRUE(app->held_keys.empty());
  button(0, false);
  app->show_detail = true;
  frame();
  EXPECT_FALSE(app->roll_held_key);
}

TEST_F(RollFrames, TheMixerTabAndAnEmptiedRollEndADragAndTheAudition) {
  drag_to(at(1.0, 64), at(2.0, 64));
  ASSERT_EQ(drag_mode(app->gesture), DragMode::MoveNotes);
  app->bottom_tab = 1;
  frame();
  EXPECT_EQ(drag_mode(app->gesture), DragMode::None);
  button(0, false);
  app->bottom_tab = 0;
  frame();

  // An assistant removes the track while a key is held: the roll empties and lets go.
  const RollView v = view();
  move({v.grid_left() - 30, v.row_top(60) + 7});
  button(0, true);
  ASSERT_EQ(app->roll_held_key, 60);
  while (!app->project.tracks.empty()) remove_track(*app, 0);
  frame();
  EXPECT_FALSE(app->roll_held_key);
  EXPECT_TRUE(app->held_keys.empty());
  button(0, false);
}

TEST_F(RollFrames, ADragEndsUntouchedWhenTheProjectIsReplacedUnderIt) {
  // Undo in mid-drag: the rest of the gesture edits nothing.
  drag_to(at(1.0, 64), at(2.0, 64));
  ASSERT_EQ(notes()[2].start, 1.0);
  undo(*app);
  const Project after_undo = app->project;
  move(at(3.0, 60));
  EXPECT_EQ(drag_mode(app->gesture), DragMode::None);
  EXPECT_EQ(app->project, after_undo);
  button(0, false);

  // Delete in mid-drag (the shell's key ran first): the next note in that place stays put.
  drag_to(at(1.0, 64), at(2.0, 64));
  delete_selection(*app);
  ASSERT_EQ(notes().size(), 11u);
  const Project after_delete = app->project;
  move(at(4.0, 70));
  move(at(5.0, 71));
  EXPECT_EQ(app->project, after_delete);
  button(0, false);
  // And a later marquee moves nothing either.
  app->pen_mode = false;
  drag_to(at(12, 70), at(14, 56));
  button(0, false);
  EXPECT_EQ(app->project, after_delete);
}

TEST_F(RollFrames, TheVelocityPopupSetsTheSelectionOnceAndClosesWhenTheProjectIsReplaced) {
  click(at(1, 64));
  ASSERT_EQ(app->focused_note, 2u);
  const RollView v = view();
  const Point badge{v.x_of_beat(3.8) + 7, v.row_top(64) + 7.5f};
  click(badge);
  const auto hover = gui.ctx.temp.get<NoteHoverState>(NOTE_HOVER_STATE_ID);
  ASSERT_TRUE(hover && hover->popup_note == 2u);
  ASSERT_EQ(app->undo_stack.size(), 0u);
  move(at(8, 70));
  frame();
  ASSERT_TRUE(gui.ctx.temp.get<NoteHoverState>(NOTE_HOVER_STATE_ID)->popup_note);
  delete_selection(*app);  // the shell's Delete, before the panels
  frame();
  EXPECT_FALSE(gui.ctx.temp.get<NoteHoverState>(NOTE_HOVER_STATE_ID)->popup_note);
}

TEST_F(RollFrames, DraggingTheVelocityFieldSetsTheSelectionInOneSnapshot) {
  // Select the first chord (notes 0, 1, 2: velocity 0.7, shown 89), open note 2's popup.
  click(at(1, 57));
  io().KeyShift = true;
  click(at(1, 60));
  click(at(1, 64));
  io().KeyShift = false;
  ASSERT_EQ(app->selected_notes, (std::vector<size_t>{0, 1, 2}));
  const RollView v = view();
  click({v.x_of_beat(3.8) + 7, v.row_top(64) + 7.5f});
  frame();
  ImGuiWindow* popup = ImGui::FindWindowByName("##velocity_popup");
  ASSERT_TRUE(popup && popup->Active);
  // The field is the popup's right-most item: press on it and drag right.
  const ImVec2 field{popup->Pos.x + popup->Size.x - popup->WindowPadding.x - 30, popup->Pos.y + popup->Size.y / 2};
  drag_to({field.x, field.y}, {field.x + 40, field.y});
  move({field.x + 60, field.y});
  button(0, false);
  EXPECT_EQ(app->undo_stack.size(), 1u);
  const float v0 = notes()[0].velocity;
  EXPECT_GT(v0, 0.7f);
  EXPECT_EQ(v0, static_cast<float>(std::lround(v0 * 127)) / 127.0f);
  EXPECT_EQ(notes()[1].velocity, v0);
  EXPECT_EQ(notes()[2].velocity, v0);
  EXPECT_EQ(notes()[3].velocity, 0.7f);  // unselected
  // A second, separate drag (not so soon that it counts as a double click) is a snapshot of its own.
  for (int i = 0; i < 30; ++i) frame();
  drag_to({field.x, field.y}, {field.x - 20, field.y});
  button(0, false);
  EXPECT_EQ(app->undo_stack.size(), 2u);
}

TEST_F(RollFrames, TheSizeChoiceResizesOnlyAFocusedNoteThatExists) {
  // A focus past the end of the notes: no snapshot, only the pen length changes.
  app->focused_note = 40;
  app->selected_notes = {40};
  app->pen_length = 2;
  resize_focused_note(*app);
  EXPECT_EQ(app->undo_stack.size(), 0u);
  app->focused_note = 2;
  resize_focused_note(*app);
  EXPECT_EQ(app->undo_stack.size(), 1u);
  EXPECT_EQ(notes()[2].length, 2);
  notes()[2].start = 3.5;
  resize_focused_note(*app);
  EXPECT_EQ(clip_at(app->project, 0, 0)->length, 16);
  app->pen_length = 14;
  resize_focused_note(*app);
  EXPECT_EQ(clip_at(app->project, 0, 0)->length, 20);
}

}  // namespace
}  // namespace quivertane
