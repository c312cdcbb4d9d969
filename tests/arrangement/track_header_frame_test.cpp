#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include "arrangement/track_header.h"
#include "edit/undo.h"
#include "support/test_app.h"
#include "support/window_frames.h"
#include "widgets/category_icons.h"
#include "widgets/imgui_colors.h"

namespace quivertane {
namespace {

std::vector<std::string> track_names(const AppState& app) {
  std::vector<std::string> names;
  for (const Track& t : app.project.tracks) names.push_back(t.name);
  return names;
}

// The header column of the whole window, driven by pointer frames.
struct TrackHeaderFrameTest : test::WindowFrames {
  using WindowFrames::click;
  void click(Point p, int button = 0) { click(p.x, p.y, button); }
  Point centre(const Rect& r) const { return {(r.min_x + r.max_x) / 2, (r.min_y + r.max_y) / 2}; }
  HeaderCardLayout card(size_t t) const { return header_card_layout(app->timeline_rect.min_x, row_top(view(), t)); }
  // A point of the card itself, clear of its widgets.
  Point card_body(size_t t) const { return {card(t).card.min_x + 60, card(t).card.min_y + 50}; }
  // The slider's x at `fraction` of its width.
  float along(const Rect& r, float fraction) const { return r.min_x + fraction * r.width(); }
  bool menu_open() const { return GImGui->OpenPopupStack.Size > 0; }
  ImGuiWindow* menu_window(int level) const { return GImGui->OpenPopupStack[level].Window; }
  // The centre of entry `i` of the `count` entries of an open menu window.
  Point menu_entry(ImGuiWindow* w, int i, int count) const {
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const float step = (w->ContentSize.y + spacing) / static_cast<float>(count);
    return {w->DC.CursorStartPos.x + 20, w->DC.CursorStartPos.y + step * static_cast<float>(i) + (step - spacing) / 2};
  }
  // Whether the last frame drew a vertex of `color` (straight alpha) inside `area`.
  bool drew(Rgba color, const Rect& area = Rect{-1e9f, -1e9f, 1e9f, 1e9f}) const {
    const ImU32 want = to_u32(color);
    const ImDrawData* d = ImGui::GetDrawData();
    for (int l = 0; l < d->CmdListsCount; ++l)
      for (const ImDrawVert& v : d->CmdLists[l]->VtxBuffer)
        if (v.col == want && area.contains(v.pos.x, v.pos.y)) return true;
    return false;
  }
};

TEST_F(TrackHeaderFrameTest, MuteVolumeAndPanByPointerPublishWithoutUndo) {
  click(centre(card(1).mute));
  EXPECT_TRUE(app->project.tracks[1].mute);
  EXPECT_EQ(app->current_track, 0u);  // the toggle lies over the card: no select
  EXPECT_TRUE(app->audio_output.engine->project->tracks[1].mute);

  const Rect vol = card(0).volume, pan = card(0).pan;
  click(along(vol, 0.5f), centre(vol).y);
  EXPECT_FLOAT_EQ(app->project.tracks[0].volume, 0.625f);
  click(along(pan, 0.25f), centre(pan).y);
  EXPECT_FLOAT_EQ(app->project.tracks[0].pan, -0.5f);
  click(along(pan, 0.25f), centre(pan).y);  // the second click of a double click
  EXPECT_EQ(app->project.tracks[0].pan, 0.0f);
  EXPECT_TRUE(app->undo_stack.empty());
  EXPECT_EQ(app->current_track, 0u);

  // A slider drag follows the pointer absolutely and does not start a reorder.
  pointer(along(vol, 0.1f), centre(vol).y, false);
  pointer(along(vol, 0.1f), centre(vol).y, true);
  for (float f : {0.3f, 0.6f, 0.75f}) pointer(along(vol, f), centre(vol).y, true);
  EXPECT_FALSE(dragged_track(*app));
  EXPECT_FLOAT_EQ(app->project.tracks[0].volume, 0.9375f);  // the toolkit keeps whole points
  pointer(along(vol, 0.75f), centre(vol).y, false);
}

TEST_F(TrackHeaderFrameTest, ACardClickSelectsItsTrackAndKeepsTheClipSelection) {
  const Selection before = app->selection;
  click(card_body(2));
  EXPECT_EQ(app->current_track, 2u);
  EXPECT_EQ(app->selection, before);
}

TEST_F(TrackHeaderFrameTest, ACardUnderTheRulerReactsOnlyBelowIt) {
  app->timeline_vscroll = 20;  // the first card's toggles straddle the lanes' top
  const Rect m = card(0).mute;
  ASSERT_LT(m.min_y, app->lane_origin.min_y);
  ASSERT_GT(m.max_y, app->lane_origin.min_y + 2);
  click((m.min_x + m.max_x) / 2, app->lane_origin.min_y - 4);
  EXPECT_FALSE(app->project.tracks[0].mute);
  click((m.min_x + m.max_x) / 2, app->lane_origin.min_y + 2);
  EXPECT_TRUE(app->project.tracks[0].mute);
}

TEST_F(TrackHeaderFrameTest, DeleteButtonThenUndo) {
  click(centre(card(2).remove));
  EXPECT_EQ(track_names(*app), (std::vector<std::string>{"Grand Piano", "Synth Bass"}));
  undo(*app);
  ASSERT_EQ(app->project.tracks.size(), 3u);
  EXPECT_EQ(app->project.tracks.back().name, "Reggaeton Kit");
}

TEST_F(TrackHeaderFrameTest, DraggingACardToAGapMovesItInOneUndoStep) {
  const Point from = card_body(0);
  const float gap2 = row_top(view(), 2);
  pointer(from.x, from.y, false);
  pointer(from.x, from.y, true);
  for (int i = 1; i <= 4; ++i) pointer(from.x + 80, from.y + (gap2 - from.y) * static_cast<float>(i) / 4, true);
  EXPECT_EQ(gui.ctx.cursor, CursorKind::Grabbing);
  EXPECT_TRUE(drew(with_alpha(ACCENT, 40), app->timeline_rect));  // the band's glow
  EXPECT_TRUE(drew(with_alpha(Rgba{0, 0, 0}, 28)));  // the ghost card's shadow
  EXPECT_EQ(track_names(*app)[0], "Grand Piano");  // nothing moves before the release
  pointer(from.x + 80, gap2, false);
  EXPECT_EQ(track_names(*app), (std::vector<std::string>{"Synth Bass", "Grand Piano", "Reggaeton Kit"}));
  EXPECT_EQ(app->status, "Track moved.");
  EXPECT_EQ(app->undo_stack.size(), 1u);
  EXPECT_FALSE(dragged_track(*app));
  undo(*app);
  EXPECT_EQ(track_names(*app), (std::vector<std::string>{"Grand Piano", "Synth Bass", "Reggaeton Kit"}));
}

TEST_F(TrackHeaderFrameTest, ACardReleasedInItsOwnGapStaysWithoutABand) {
  const Point from = card_body(1);
  pointer(from.x, from.y, false);
  pointer(from.x, from.y, true);
  for (float dy : {10.0f, 20.0f, 30.0f}) pointer(from.x, from.y + dy, true);  // the gap below it
  EXPECT_FALSE(drew(with_alpha(ACCENT, 40), app->timeline_rect));  // the browser's icons share the tint
  EXPECT_TRUE(drew(with_alpha(Rgba{0, 0, 0}, 28)));  // the ghost all the same
  pointer(from.x, from.y + 30, false);
  EXPECT_EQ(track_names(*app), (std::vector<std::string>{"Grand Piano", "Synth Bass", "Reggaeton Kit"}));
  EXPECT_TRUE(app->undo_stack.empty());
  EXPECT_EQ(app->current_track, 1u);  // the drag's start selected it
}

TEST_F(TrackHeaderFrameTest, AReorderDragEndsWithoutAMoveWhenItLosesItsGround) {
  struct Case {
    const char* name;
    std::function<void()> interrupt;
  };
  const Case cases[] = {
      {"the project replaced under it, as an assistant's edit does", [&] { push_undo(*app); }},
      {"the pointer gone from the window", [&] { ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX); }},
  };
  for (const Case& c : cases) {
    app = test::make_test_app();
    settle();
    const Point from = card_body(0);
    const float gap2 = row_top(view(), 2);
    pointer(from.x, from.y, false);
    pointer(from.x, from.y, true);
    pointer(from.x, from.y + 30, true);
    pointer(from.x, gap2, true);
    ASSERT_TRUE(dragged_track(*app)) << c.name;
    c.interrupt();
    frame();
    EXPECT_FALSE(dragged_track(*app)) << c.name;
    pointer(from.x, gap2, false);
    EXPECT_EQ(track_names(*app)[0], "Grand Piano") << c.name;
    EXPECT_NE(app->status, "Track moved.") << c.name;
  }
}

TEST_F(TrackHeaderFrameTest, AReorderReleasedOutsideTheWindowMovesNothing) {
  // While the button is held the window goes on receiving the pointer outside it.
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  const Point from = card_body(0);
  const float gap2 = row_top(view(), 2);
  const Point outside[] = {{size.x + 40, gap2}, {from.x, size.y + 40}};  // right of it, below it
  for (const Point& out : outside) {
    pointer(from.x, from.y, false);
    pointer(from.x, from.y, true);
    pointer(from.x, from.y + 30, true);
    pointer(from.x, gap2, true);
    ASSERT_TRUE(dragged_track(*app));
    pointer(out.x, out.y, true);
    EXPECT_FALSE(dragged_track(*app)) << out.x << ", " << out.y;
    pointer(out.x, out.y, false);
    pointer(from.x, gap2, false);  // back inside: the drag is over
    EXPECT_EQ(track_names(*app), (std::vector<std::string>{"Grand Piano", "Synth Bass", "Reggaeton Kit"}));
    EXPECT_NE(app->status, "Track moved.");
    EXPECT_TRUE(app->undo_stack.empty());
  }
}

TEST_F(TrackHeaderFrameTest, CardMenuDeletesAndChangesTheInstrument) {
  click(card_body(1), 1);
  frame();  // the menu lays itself out
  ASSERT_TRUE(menu_open());
  EXPECT_EQ(app->current_track, 0u);  // opening the menu selects nothing
  // Hover "Change instrument", then pick the fourth instrument of its submenu.
  const Point submenu = menu_entry(menu_window(0), 1, 2);
  pointer(submenu.x, submenu.y, false);
  frame();
  frame();
  ASSERT_EQ(GImGui->OpenPopupStack.Size, 2);
  const Point entry = menu_entry(menu_window(1), 3, INSTRUMENT_COUNT);
  pointer(entry.x + 40, submenu.y, false);  // across into the submenu along its top
  click(entry);
  EXPECT_EQ(app->project.tracks[1].instrument, 3);
  EXPECT_EQ(app->project.tracks[1].name, instrument_name(instruments::SYNTH_LEAD));  // it bore its old instrument's name
  EXPECT_EQ(app->current_track, 1u);
  EXPECT_EQ(app->status, "Instrument changed to " + std::string(instrument_name(instruments::SYNTH_LEAD)) + " - notes and clips are kept.");
  frame();
  EXPECT_FALSE(menu_open());

  click(card_body(2), 1);
  frame();
  ASSERT_TRUE(menu_open());
  click(menu_entry(menu_window(0), 0, 2));  // "Delete track"
  EXPECT_EQ(track_names(*app), (std::vector<std::string>{"Grand Piano", std::string(instrument_name(instruments::SYNTH_LEAD))}));
}

TEST_F(TrackHeaderFrameTest, AnAudioTrackMenuOffersOnlyTheDelete) {
  app->project.tracks[2].instrument = AUDIO_TRACK;
  auto menu_height = [&](size_t t) {
    click(card_body(t), 1);
    frame();
    EXPECT_TRUE(menu_open());
    const float h = menu_open() ? menu_window(0)->ContentSize.y : 0;
    click(app->lane_origin.max_x - 20, app->lane_origin.max_y - 10);  // elsewhere: the menu closes
    return h;
  };
  const float instrument = menu_height(1), audio = menu_height(2);
  EXPECT_GT(audio, 0);
  EXPECT_LT(audio, instrument * 0.75f);
}

TEST_F(TrackHeaderFrameTest, AnOpenCardMenuClosesWhenTheProjectIsReplaced) {
  click(card_body(2), 1);
  ASSERT_TRUE(menu_open());
  frame();
  ASSERT_TRUE(menu_open());
  push_undo(*app);
  frame();
  EXPECT_FALSE(menu_open());
}

TEST_F(TrackHeaderFrameTest, DropFeedbackShowsWhatTheReleaseDoes) {
  struct Case {
    const char* name;
    float y;             // pointer height from the lanes' top
    bool band;           // a band rather than the lane highlight
    size_t tracks;       // after the release
    InstrumentId first;  // track 0's instrument after the release
  };
  const float below_timeline = 0;  // replaced by the timeline's bottom below
  const Case cases[] = {
      {"20 px into the lanes", 20, true, 4, 8},
      {"the middle of track 0", 56, false, 3, 8},
      {"over the ruler", -20, true, 4, 8},
      {"below the timeline", below_timeline, true, 4, 0},
  };
  for (const Case& c : cases) {
    app = test::make_test_app();
    settle();
    const float lanes_top = app->lane_origin.min_y;
    const float y = c.y == below_timeline ? app->timeline_rect.max_y + 40 : lanes_top + c.y;
    const float x = x_of_beat(view(), 9.5);
    app->dragged_instrument = 8;
    pointer(x, y, true);
    pointer(x, y, true);
    const Rect lanes = app->lane_origin;
    // Left of the pointer: the band crosses there, the drag card (whose icon is tinted) does not.
    const Rect r = app->timeline_rect;
    EXPECT_EQ(drew(with_alpha(ACCENT, 40), Rect{r.min_x, r.min_y, x, r.max_y}), c.band) << c.name;
    EXPECT_EQ(drew(with_alpha(ACCENT, 30), lanes), !c.band) << c.name;
    pointer(x, y, false);
    ASSERT_EQ(app->project.tracks.size(), c.tracks) << c.name;
    EXPECT_EQ(app->project.tracks[0].instrument, c.first) << c.name;
    if (c.y == 20) {
      EXPECT_EQ(app->project.tracks[0].clips[0].start, 8);
    }
  }
}

TEST_F(TrackHeaderFrameTest, OverTheBrowserOnlyTheOutlineShows) {
  const Rect r = app->timeline_rect;
  const Rect left_edge{r.min_x - 2, r.min_y + 10, r.min_x + 3, r.max_y - 10};
  EXPECT_FALSE(drew(ACCENT, left_edge));
  app->dragged_instrument = 8;
  pointer(r.min_x - 100, app->lane_origin.min_y + 20, true);
  pointer(r.min_x - 100, app->lane_origin.min_y + 20, true);
  EXPECT_TRUE(drew(ACCENT, left_edge));
  EXPECT_FALSE(drew(with_alpha(ACCENT, 40), r));
  EXPECT_FALSE(drew(with_alpha(ACCENT, 30), r));
  pointer(r.min_x - 100, app->lane_origin.min_y + 20, false);
  EXPECT_EQ(app->status, "Drop cancelled.");
}

}  // namespace
}  // namespace quivertane
