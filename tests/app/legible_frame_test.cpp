// Every view's drawn frame read back from the draw lists: no text cut at its clip or covered
// by a later shape, at the default window and at the smallest one, and pixels of the lines,
// the scroll thumb and the mixer's buttons as a renderer shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <sstream>

#include <imgui_internal.h>

#include "arrangement/timeline_geometry.h"
#include "chrome/panel_layout.h"
#include "edit/loop.h"
#include "pianoroll/roll_geometry.h"
#include "pianoroll/roll_state.h"
#include "support/draw_checks.h"
#include "support/hundred_tracks.h"
#include "support/window_frames.h"
#include "widgets/fonts.h"

namespace quivertane {
namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::ostringstream s;
  for (const std::string& l : lines) s << l << "\n";
  return s.str();
}

// The texts of one drawn frame: cut at their clip, or under a shape drawn after them.
std::string text_faults() {
  const ImDrawData& data = *ImGui::GetDrawData();
  std::vector<std::string> out;
  for (int l = 0; l < data.CmdListsCount; ++l) {
    // A row with a scroll bar shows its content cut at its edges; the wheel and the bar bring
    // the rest in.
    const ImGuiWindow* w = ImGui::FindWindowByName(data.CmdLists[l]->_OwnerName);
    if (w && w->ScrollbarX) continue;
    // The editor views only: the instrument browser has frame tests of its own.
    if (std::strncmp(data.CmdLists[l]->_OwnerName, "##browser_panel", 15) == 0) continue;
    for (const std::string& f : test::glyphs_cut_at_clip(*data.CmdLists[l]))
      out.push_back(std::string(data.CmdLists[l]->_OwnerName) + ": " + f);
  }
  for (const std::string& f : test::glyphs_under_later_shapes(data)) out.push_back(f);
  return joined(out);
}

using test::window_named;

struct LegibleFrames : test::WindowFrames {
  // A hundred tracks, a volume curve on the first, the loop on, the pen with a size off the list.
  void timeline_and_roll() {
    app->project = test::hundred_tracks();
    app->project.tracks[0].automation_lanes.push_back({"volume", {{0, 0.75f}, {4, 0.95f}, {8, 0.6f}}});
    LoopState loop = load_loop_state(gui.ctx);
    loop.enabled = true;
    store_loop_state(gui.ctx, loop);
    app->pen_mode = true;
    app->pen_length = 0.75;
    app->bottom_tab = 0;
    settle();
  }
  // Eight tracks on the mixer page, the wrapped "Reggaeton Kit" among them.
  void mixer() {
    const Project demo = app->project;
    while (app->project.tracks.size() < 8) app->project.tracks.push_back(demo.tracks[app->project.tracks.size() % 3]);
    app->bottom_tab = 1;
    settle();
  }
  test::FramePixels pixels() const { return test::FramePixels(*ImGui::GetDrawData()); }
};

TEST_F(LegibleFrames, EveryViewDrawsItsTextsWholeAtTheDefaultAndTheSmallestWindow) {
  for (const ImVec2 size : {ImVec2(1360, 920), ImVec2(1000, 720)}) {
    SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
    gui.set_display(size.x, size.y);
    timeline_and_roll();
    EXPECT_EQ(text_faults(), "") << "timeline and piano roll";
    // The "Clip length" field ends clear of the panel's hide button floating over the row.
    const ImGuiWindow* bottom = window_named("##bottom_panel");
    const Rect hide = bottom_hide_button(Rect{bottom->Pos.x, bottom->Pos.y, bottom->Pos.x + bottom->Size.x,
                                              bottom->Pos.y + bottom->Size.y});
    float field_text_end = -FLT_MAX;
    for (const test::GlyphQuad& g : test::drawn_glyphs(*bottom->DrawList, 's'))
      if (g.max.y < hide.max_y + 20) field_text_end = std::max(field_text_end, g.max.x);  // "16.00 beats"
    EXPECT_LT(field_text_end + 8, hide.min_x) << "the clip length under the hide button";
    // Nor does its label run into the "Clip" button: the row's "C"s are the button's, then the label's.
    std::vector<float> cs;
    for (const test::GlyphQuad& g : test::drawn_glyphs(*bottom->DrawList, 'C'))
      if (g.max.y < hide.max_y + 20) cs.push_back(g.min.x);
    std::sort(cs.begin(), cs.end());
    ASSERT_FALSE(cs.empty());
    if (cs.size() > 1) {
      const float button_text = text_font(BODY_TEXT_SIZE)->CalcTextSizeA(BODY_TEXT_SIZE, FLT_MAX, 0, "Clip").x;
      EXPECT_GT(cs[1], cs[0] + button_text + 13);
    }
    // The last scroll of the rows, and zoomed out as far as it goes.
    app->timeline_vscroll = 1e6f;
    app->px_per_beat = 6;
    ImGui::GetIO().MousePos = ImVec2(app->lane_origin.min_x + 20, app->lane_origin.min_y + 20);
    ImGui::GetIO().MouseWheel = -1;
    frame();
    ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    settle();
    EXPECT_EQ(text_faults(), "") << "timeline scrolled to its end, zoomed out";
    app->timeline_vscroll = 0;
    app->px_per_beat = 36;
    mixer();
    EXPECT_EQ(text_faults(), "") << "mixer and effects";
  }
}

TEST_F(LegibleFrames, ZoomedOutBarNumbersLeaveOutThoseThatWouldTouch) {
  // 24 px a bar from bar 3101 on: four-digit numbers are wider than a bar.
  app->px_per_beat = 6;
  app->timeline_scroll = 12400;
  settle();
  const TimelineView v = view();
  const ImDrawList& list = *window_named("##central_panel")->DrawList;
  std::vector<test::GlyphQuad> digits;
  for (ImWchar c = '0'; c <= '9'; ++c)
    for (const test::GlyphQuad& g : test::drawn_glyphs(list, c))
      if (std::abs((g.min.y + g.max.y) / 2 - (app->timeline_rect.min_y + 31)) < 4) digits.push_back(g);
  // Each bar's number starts 5 px right of its line: its glyphs' span, for the bars drawn.
  std::vector<std::pair<float, float>> numbers;
  for (Beat bar = 12400; x_of_beat(v, bar) < app->timeline_rect.max_x; bar += 4) {
    const float from = x_of_beat(v, bar) + 5 - 2, to = x_of_beat(v, bar + 4) + 5 - 2;
    std::pair<float, float> span{FLT_MAX, -FLT_MAX};
    for (const test::GlyphQuad& g : digits)
      if (g.min.x >= from && g.min.x < to) span = {std::min(span.first, g.min.x), std::max(span.second, g.max.x)};
    if (span.first < span.second) numbers.push_back(span);
  }
  ASSERT_GT(numbers.size(), 5u);
  // A glyph's quad has a blank pixel each side: quads 2.5 px apart leave 4 px or more between the inks.
  for (size_t i = 1; i < numbers.size(); ++i)
    EXPECT_GE(numbers[i].first - numbers[i - 1].second, 2.5f) << "number " << i << " touches the one before";
}

TEST_F(LegibleFrames, AValueBadgeNearTheStripsTopDropsBelowItsPointAndShowsWhole) {
  app->project.tracks[0].automation_lanes.push_back({"volume", {{2, 0.2f}, {4, 0.95f}}});
  settle();
  // Hovering a point: at 95 % the badge above it would reach past the strip's top.
  for (const float value : {0.95f, 0.2f}) {
    SCOPED_TRACE(value);
    const TimelineView v = view();
    const Beat beat = value > 0.5f ? 4 : 2;
    pointer(x_of_beat(v, beat), row_top(v, 0) + 103 - 20 * value, false);
    frame();
    const ImDrawList& list = *window_named("##central_panel")->DrawList;
    const std::vector<test::GlyphQuad> digits = test::drawn_glyphs(list, value > 0.5f ? '9' : '2');
    const auto badge = std::find_if(digits.begin(), digits.end(), [&](const test::GlyphQuad& g) {
      return g.min.x > x_of_beat(v, beat) + 9 && g.max.x < x_of_beat(v, beat) + 47;
    });
    ASSERT_NE(badge, digits.end()) << "no value badge";
    EXPECT_GE(badge->min.y, badge->clip.y - 1);
    EXPECT_LE(badge->max.y, badge->clip.w + 1);
    // Above the point where there is room, below it where there is not.
    EXPECT_EQ(badge->max.y < row_top(v, 0) + 103 - 20 * value, value < 0.5f);
  }
}

TEST_F(LegibleFrames, TheEmptyRollCardLies4And8PxUnderTheBottomPanelsHeader) {
  app->selection = Selection::none();
  settle();
  const ImGuiWindow* bottom = window_named("##bottom_panel");
  ASSERT_TRUE(bottom);
  const test::FramePixels px = pixels();
  // The card's outline, down the middle of the panel from the header row's bottom.
  const int x = static_cast<int>(bottom->Pos.x + bottom->Size.x / 2);
  const int header_bottom = static_cast<int>(bottom->Pos.y + ImGui::GetFrameHeight());
  int outline = -1;
  for (int y = header_bottom; y < header_bottom + 40 && outline < 0; ++y)
    if (px.at(x, y) == (test::Rgb8{229, 229, 234})) outline = y;
  EXPECT_EQ(outline, header_bottom + 4 + 8);
}

TEST_F(LegibleFrames, TheReplaceLabelHasAWhiteBackingOverABlueClip) {
  app->dragged_instrument = 8;
  const TimelineView v = view();
  pointer(x_of_beat(v, 6), row_top(v, 0) + 56, true);  // the middle of track 0, over its blue clip
  const test::FramePixels px = pixels();
  // Left of the label's first letter, inside its backing, over the clip's body.
  const test::Rgb8 behind = px.at(static_cast<int>(v.lanes_left + 15), static_cast<int>(row_top(v, 0) + 56));
  EXPECT_GE(std::min({behind.r, behind.g, behind.b}), 235) << behind;
  pointer(x_of_beat(v, 6), row_top(v, 0) + 56, false);
}

TEST_F(LegibleFrames, RollLinesShowTheirOwnColoursOnWholePixels) {
  timeline_and_roll();
  app->roll_top_key = 90;  // above the clip's notes, C6 in view
  settle();
  const Rect region = gui.ctx.temp.get_or(PIANO_ROLL_RECT_ID, Rect{});
  const RollView view{region, app->roll_scroll, app->roll_px_per_beat, app->roll_top_key};
  const std::vector<Note>& notes = *app->project.tracks[0].clips[0].notes();
  // A C row in view and a beat on it that no note covers: the row lines show there.
  std::optional<std::pair<int32_t, Beat>> spot;
  for (int32_t key = view.top_key - 1; key > view.top_key - view.rows() + 1 && !spot; --key) {
    if (key % 12 != 0) continue;
    for (Beat b = std::floor(view.scroll) + 0.1; b < view.scroll + 6 && !spot; b += 1) {
      const auto covers = [&](const Note& n) {
        return (n.key == key || n.key == key - 1 || n.key == key + 1) && n.start <= b + 1 && b < n.start + n.length;
      };
      if (std::none_of(notes.begin(), notes.end(), covers)) spot = {{key, b}};
    }
  }
  ASSERT_TRUE(spot) << "no C row free of notes in view";
  const auto [c_key, beat] = *spot;
  const test::FramePixels px = pixels();
  const int x = static_cast<int>(view.x_of_beat(beat)) + 3, key_x = static_cast<int>(view.grid_left() - 8);
  const int line = static_cast<int>(view.row_top(c_key) + ROLL_ROW_HEIGHT) - 1;
  EXPECT_EQ(px.at(x, line), (test::Rgb8{214, 214, 220})) << "C row";
  EXPECT_EQ(px.at(x, line - static_cast<int>(ROLL_ROW_HEIGHT)), (test::Rgb8{240, 240, 244})) << "B row";
  EXPECT_EQ(px.at(key_x, line), (test::Rgb8{229, 229, 234})) << "the white key's bottom line";
  // One pixel row each: the rows above and below show the fills.
  EXPECT_EQ(px.at(x, line - 1), px.at(x, line - 5));
  EXPECT_EQ(px.at(x, line + 1), px.at(x, line + 5));
  // A beat line is one whole column.
  const int beat_x = static_cast<int>(std::lround(view.x_of_beat(std::ceil(beat))));
  EXPECT_EQ(px.at(beat_x, line - 7), (test::Rgb8{232, 232, 237}));
  EXPECT_EQ(px.at(beat_x + 1, line - 7), px.at(beat_x + 5, line - 7));
}

TEST_F(LegibleFrames, TheScrollThumbStaysWithinTheLanesAtTheLastScrollOfAHundredTracks) {
  timeline_and_roll();
  app->timeline_vscroll = 1e6f;  // the wheel's clamp takes it to the last row
  ImGui::GetIO().MousePos = ImVec2(app->lane_origin.min_x + 20, app->lane_origin.min_y + 20);
  ImGui::GetIO().MouseWheel = -1;
  frame();
  ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  settle();
  const Rect lanes = app->lane_origin;
  ASSERT_GT(app->timeline_vscroll, 100 * ROW_HEIGHT - lanes.height() - 1);
  const test::FramePixels px = pixels();
  // The thumb's column, 5 px in from the view's right edge, against the one beside the thumb.
  const int x = static_cast<int>(app->timeline_rect.max_x) - 5, beside = x - 12;
  int first = -1, last = -1;
  for (int y = static_cast<int>(lanes.min_y) - 10; y < static_cast<int>(lanes.max_y) + 10; ++y) {
    // The thumb, the dark text colour at alpha 60, is darker than the lanes, their lines and
    // the view's outline beside it.
    if (px.at(x, y) == px.at(beside, y) || px.at(x, y).r >= 215) continue;
    if (first < 0) first = y;
    last = y;
  }
  ASSERT_GE(first, 0) << "no thumb drawn";
  EXPECT_GE(last - first + 1, 22) << "the thumb shows whole, 24 px with its rounded ends";
  EXPECT_GE(first, static_cast<int>(lanes.min_y));
  EXPECT_LT(last, static_cast<int>(lanes.max_y));
  EXPECT_GE(last, static_cast<int>(lanes.max_y) - 3) << "at the last scroll the thumb is at the lanes' end";
}

TEST_F(LegibleFrames, MixerButtonLettersSitCentredAndFadersAlignAcrossWrappedNames) {
  mixer();
  ImGuiWindow* strips = window_named("##mixer_strips");
  ASSERT_TRUE(strips);
  // The widget of `label` in strip i: the rows of column x where the pointer hovers it, then
  // the columns of its middle row; pixel centres, so these are the pixels its frame covers.
  const auto hovered_pixels = [&](int strip, const char* label, float x) {
    const ImGuiID id = ImHashStr(label, 0, ImHashData(&strip, sizeof strip, strips->ID));
    Rect r{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (float y = std::floor(strips->Pos.y); y < strips->Pos.y + strips->Size.y; y += 1) {
      pointer(x + 0.5f, y + 0.5f, false);
      if (GImGui->HoveredId == id) r = {r.min_x, std::min(r.min_y, y), r.max_x, std::max(r.max_y, y + 1)};
    }
    const float mid = std::floor((r.min_y + r.max_y) / 2);
    for (float dx = -30; dx <= 30; dx += 1) {
      pointer(std::floor(x) + dx + 0.5f, mid + 0.5f, false);
      if (GImGui->HoveredId == id)
        r = {std::min(r.min_x, std::floor(x) + dx), r.min_y, std::max(r.max_x, std::floor(x) + dx + 1), r.max_y};
    }
    return r;
  };
  const float strip_w = 72;  // 64 px a strip, 8 between
  std::vector<float> fader_tops;
  for (int i = 0; i < 3; ++i) {
    const float left = strips->Pos.x + strip_w * static_cast<float>(i);
    // The fader's column only: its top is the row the strips must share.
    const Rect fader = hovered_pixels(i, "##volume", left + 7 + 18);
    ASSERT_LT(fader.min_y, fader.max_y) << "strip " << i;
    fader_tops.push_back(fader.min_y);
  }
  ASSERT_EQ(app->project.tracks[2].name, "Reggaeton Kit");  // wraps onto two lines
  EXPECT_EQ(fader_tops[0], fader_tops[2]);
  EXPECT_EQ(fader_tops[1], fader_tops[2]);

  for (const char* label : {"M", "S"}) {
    SCOPED_TRACE(label);
    // The buttons' middles: 3.5 px in, 20 px wide, 3 apart.
    const Rect b = hovered_pixels(0, label, strips->Pos.x + 7 + 3.5f + (label[0] == 'M' ? 10 : 33));
    ASSERT_LT(b.min_x, b.max_x);
    pointer(-1000, -1000, false);
    const test::FramePixels px = pixels();
    // The letter's ink: pixels darker than the button's light fill.
    Rect ink{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int y = static_cast<int>(b.min_y); y < static_cast<int>(b.max_y); ++y)
      for (int x = static_cast<int>(b.min_x); x < static_cast<int>(b.max_x); ++x)
        if (px.at(x, y).r < 160) ink = {std::min(ink.min_x, float(x)), std::min(ink.min_y, float(y)),
                                        std::max(ink.max_x, float(x + 1)), std::max(ink.max_y, float(y + 1))};
    ASSERT_LT(ink.min_x, ink.max_x) << "no letter drawn";
    EXPECT_NEAR((ink.min_x + ink.max_x) / 2, (b.min_x + b.max_x) / 2, 1.0f);
    EXPECT_NEAR((ink.min_y + ink.max_y) / 2, (b.min_y + b.max_y) / 2, 1.0f);
  }
}

}  // namespace
}  // namespace quivertane
