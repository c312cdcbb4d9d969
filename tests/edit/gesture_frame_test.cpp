// Every pointer edit is one gesture: an edit that lands while it is held (this frame's
// right-click or key, an assistant's delete, Ctrl+Z) ends it, and the rest of the press
// changes nothing at all. Driven through the whole window, frame by frame.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include <imgui_internal.h>

#include "arrangement/track_header.h"
#include "edit/clip_ops.h"
#include "edit/loop.h"
#include "edit/transport_commands.h"
#include "mcp/json_io.h"
#include "mcp/tools.h"
#include "pianoroll/roll_editing.h"
#include "pianoroll/roll_state.h"
#include "support/timeline_frame.h"

namespace quivertane {
namespace {

using test::window_named;

struct GestureFrames : test::TimelineFrameTest {
  RollView roll() const {
    const Rect r = gui.ctx.temp.get_or(PIANO_ROLL_RECT_ID, Rect{});
    return {r, app->roll_scroll, app->roll_px_per_beat, app->roll_top_key};
  }
  Point note_at(Beat b, int key) const { return {roll().x_of_beat(b), roll().row_top(key) + 7.5f}; }
  HeaderCardLayout card(size_t t) const { return header_card_layout(app->timeline_rect.min_x, row_top(view(), t)); }
  // The first point down the column at `x` of `w` where `id` is hovered.
  std::optional<Point> find_down(ImGuiWindow* w, float px, ImGuiID id) {
    for (float y = w->Pos.y; y < w->Pos.y + w->Size.y; y += 2) {
      pointer(px, y, false);
      if (GImGui->HoveredId == id) return Point{px, y + 2};
    }
    return std::nullopt;
  }
  void keys(std::vector<KeyEvent> events) { gui.ctx.input.keys = std::move(events); }
  LoopState loop() const { return load_loop_state(gui.ctx); }
  // Each case runs on a window of its own, made by hand.
  void TestBody() override {}
};

// One drag kind: how the window is set up, where the press lands and which way it moves.
struct DragKind {
  const char* name;
  std::function<Point(GestureFrames&)> prepare;  // answers the press point
  float dx, dy;                                   // per frame of the drag
  bool right_click;  // (a) is a right-click at the pointer, not the Delete key
};

enum class Interrupt { SameFrameInput, AssistantDelete, Undo };
const char* interrupt_name(Interrupt i) {
  switch (i) {
    case Interrupt::SameFrameInput: return "this frame's right-click or key";
    case Interrupt::AssistantDelete: return "an assistant's delete";
    case Interrupt::Undo: return "Ctrl+Z";
  }
  return "";
}

Point centre(const Rect& r) { return {(r.min_x + r.max_x) / 2, (r.min_y + r.max_y) / 2}; }

TEST(Gesture, AnEditMidDragEndsTheDragUntouched) {
  // A clip selected elsewhere gives the Delete key something to delete.
  const auto select_other_clip = [](GestureFrames& t) { select_clip(*t.app, 1, 0); };
  const DragKind kinds[] = {
      {"clip move", [](GestureFrames& t) { return Point{t.x(8), t.row_y(0)}; }, 30, 0, false},
      {"clip edge",
       [](GestureFrames& t) {
         const Clip& c = t.clip(0, 0);
         return Point{t.x(c.start + c.length) - 2, t.row_y(0)};
       },
       30, 0, false},
      {"note move",
       [](GestureFrames& t) {
         select_clip(*t.app, 0, 0);
         t.settle();
         return t.note_at(1.0, 64);
       },
       22.5f, -15, true},  // a grid step and a row a frame
      {"note resize",
       [](GestureFrames& t) {
         select_clip(*t.app, 0, 0);
         t.settle();
         const Note n = t.app->project.tracks[0].clips[0].notes()->at(2);
         // Far enough inside that the snapped end stays right of the pointer.
         return Point{t.roll().x_of_beat(n.start + n.length) - 8, t.roll().row_top(n.key) + 7.5f};
       },
       22.5f, 0, true},
      {"velocity field",
       [](GestureFrames& t) {
         select_clip(*t.app, 0, 0);
         t.app->selected_notes = {2};
         t.app->focused_note = 2;
         t.settle();
         const Note n = t.app->project.tracks[0].clips[0].notes()->at(2);
         const Point badge = centre(*badge_square(n, t.roll()));
         t.click(badge.x, badge.y);
         t.frame();
         ImGuiWindow* popup = window_named("##velocity_popup");
         EXPECT_TRUE(popup);
         if (!popup) return Point{};
         // The field is the popup's right-most item.
         return Point{popup->Pos.x + popup->Size.x - popup->WindowPadding.x - 30, popup->Pos.y + popup->Size.y / 2};
       },
       8, 0, false},
      {"automation point",
       [](GestureFrames& t) {
         t.app->project.tracks[0].automation_lanes = {{"volume", {{4, 0.5f}, {12, 0.5f}}}};
         t.settle();
         return Point{t.x(4), t.strip_y(0, 0.5f)};
       },
       36, 0, true},  // a beat a frame at the demo's zoom: the point stays under the pointer
      {"header slider",
       [&](GestureFrames& t) {
         select_other_clip(t);
         return Point{t.card(0).volume.min_x + 20, centre(t.card(0).volume).y};
       },
       12, 0, false},
      {"reorder",
       [&](GestureFrames& t) {
         select_other_clip(t);
         return Point{t.card(0).card.min_x + 60, t.card(0).card.min_y + 50};
       },
       0, 40, false},
      {"knob",
       [&](GestureFrames& t) {
         select_other_clip(t);
         t.app->bottom_tab = 1;
         t.settle();
         ImGuiWindow* s = window_named("##effect_sections");
         EXPECT_TRUE(s);
         if (!s) return Point{};
         return Point{s->Pos.x + 10 + 25, s->Pos.y + 10 + 18 + 2 + 37};  // the equalizer's Low knob
       },
       0, -8, false},
      {"fader",
       [&](GestureFrames& t) {
         select_other_clip(t);
         t.app->bottom_tab = 1;
         t.settle();
         ImGuiWindow* strips = window_named("##mixer_strips");
         EXPECT_TRUE(strips);
         if (!strips) return Point{};
         int strip = 0;
         const ImGuiID id = ImHashStr("##volume", 0, ImHashData(&strip, sizeof strip, strips->ID));
         const auto top = t.find_down(strips, strips->Pos.x + 25, id);
         EXPECT_TRUE(top);
         return top ? Point{top->x, top->y + 20} : Point{};
       },
       0, 6, false},
      {"loop bar",
       [&](GestureFrames& t) {
         select_other_clip(t);
         return Point{t.x(12), t.loop_bar_y()};
       },
       30, 0, false},
  };
  const Interrupt interrupts[] = {Interrupt::SameFrameInput, Interrupt::AssistantDelete, Interrupt::Undo};

  for (const DragKind& kind : kinds) {
    for (const Interrupt interrupt : interrupts) {
      const std::string what = std::string(kind.name) + ", " + interrupt_name(interrupt);
      auto window = std::make_unique<GestureFrames>();
      GestureFrames& t = *window;
      t.SetUp();
      auto& app = t.app;
      const auto pointer = [&](float px, float py, bool down, int button = 0) { t.pointer(px, py, down, button); };
      set_tempo(*app, 97);  // an undo step before the drag, for the drags that take none
      const Point from = kind.prepare(t);
      // Press, and drag far enough for every kind to change something.
      pointer(from.x, from.y, false);
      pointer(from.x, from.y, true);
      Point p = from;
      const Project before = app->project;
      const LoopState loop_before = t.loop();
      for (int i = 0; i < 3; ++i) {
        p = {p.x + kind.dx, p.y + kind.dy};
        pointer(p.x, p.y, true);
      }
      const bool reorder = std::string(kind.name) == "reorder";
      if (!reorder) {
        // The drag works, or the case proves nothing.
        ASSERT_TRUE(app->project != before || !(t.loop() == loop_before)) << what;
      }

      // The edit lands with the pointer where it is.
      const Project during = app->project;
      switch (interrupt) {
        case Interrupt::SameFrameInput:
          if (kind.right_click) {
            pointer(p.x, p.y, true, 1);
            pointer(p.x, p.y, false, 1);
          } else {
            t.keys({{Key::Delete, true, false, {}}});
            pointer(p.x, p.y, true);
          }
          break;
        case Interrupt::AssistantDelete:
          ASSERT_TRUE(call_tool(*app, "delete_track", parse_json_text(R"({"track":2})").value()).ok()) << what;
          pointer(p.x, p.y, true);
          break;
        case Interrupt::Undo:
          t.keys({{Key::Z, true, false, {true, false, false, false}}});
          pointer(p.x, p.y, true);
          break;
      }
      const Project after = app->project;
      const LoopState loop_after = t.loop();
      const size_t depth = app->undo_stack.size();
      ASSERT_NE(after, during) << what << ": the edit did nothing";

      // The rest of the press: more moves, then the release.
      for (int i = 0; i < 3; ++i) {
        p = {p.x + kind.dx, p.y + kind.dy};
        pointer(p.x, p.y, true);
      }
      pointer(p.x, p.y, false);
      pointer(p.x, p.y, false);
      EXPECT_EQ(app->project, after) << what;
      EXPECT_EQ(app->undo_stack.size(), depth) << what;
      EXPECT_EQ(t.loop().start, loop_after.start) << what;
      EXPECT_EQ(t.loop().end, loop_after.end) << what;
      EXPECT_EQ(drag_mode(app->gesture), DragMode::None) << what;
      EXPECT_FALSE(dragged_track(*app)) << what;
    }
  }
}

}  // namespace
}  // namespace quivertane
