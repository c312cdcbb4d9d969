#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <imgui_internal.h>

#include "app/shortcuts.h"
#include "app/update.h"
#include "chrome/browser.h"
#include "chrome/panel_layout.h"
#include "support/draw_checks.h"
#include "support/headless_gui.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

// A window whose name holds `part` (child windows are named after their parents).
using test::window_named;

struct BrowserFrameTest : ::testing::Test {
  test::HeadlessGui gui;
  std::unique_ptr<AppState> app = test::make_test_app();
  void frame() { gui.frame([&](GuiContext& ctx) { update_app(*app, ctx); }); }
  void pointer(float x, float y, bool down) {
    ImGui::GetIO().MousePos = ImVec2(x, y);
    ImGui::GetIO().MouseDown[0] = down;
    frame();
  }
  // A point over the search field, found by hovering down the card.
  std::optional<ImVec2> search_field() {
    frame();
    frame();
    ImGuiWindow* card = window_named("##browser_card");
    if (!card) return std::nullopt;
    const ImGuiID field = ImHashStr("##search", 0, card->ID);
    for (float y = card->Pos.y; y < card->Pos.y + 140; y += 3) {
      pointer(card->Pos.x + 80, y, false);
      pointer(card->Pos.x + 80, y, false);
      if (GImGui->HoveredIdPreviousFrame == field) return ImVec2(card->Pos.x + 80, y);
    }
    return std::nullopt;
  }
  void type(const char* text) {
    for (const char* c = text; *c; ++c) ImGui::GetIO().AddInputCharacter(*c);
  }
};

TEST_F(BrowserFrameTest, TheCardFillsThePanelAndTheListScrolls) {
  frame();
  frame();
  ImGuiWindow* card = window_named("##browser_card");
  ImGuiWindow* list = window_named("##browser_list");
  ASSERT_TRUE(card && list);
  const PanelLayout l = layout_panels(1360, 920, {}, 0, 0);
  EXPECT_EQ(card->Pos.x, l.browser.min_x + 14);
  EXPECT_EQ(card->Size.x, 300 - 28);
  EXPECT_GT(list->ScrollMax.y, 0);  // 33 rows do not fit
  EXPECT_GE(list->Size.y, 100);
  // A narrow search: the list shrinks to its rows and the import button moves up.
  BrowserState s = load_browser_state(gui.ctx.temp);
  s.search = "pad";
  store_browser_state(gui.ctx.temp, s);
  frame();
  frame();
  EXPECT_LT(window_named("##browser_list")->Size.y, 4 * 52 + 40);
  EXPECT_EQ(load_browser_state(gui.ctx.temp).search, "pad");  // kept between frames
}

TEST_F(BrowserFrameTest, DraggingARowStartsTheDragScrollsTheListAndIsCancelledOverTheBrowser) {
  frame();
  frame();
  ImGuiWindow* list = window_named("##browser_list");
  ASSERT_TRUE(list);
  const float x = list->Pos.x + 60, y = list->Pos.y + 80;  // a row's text, clear of star and plus
  pointer(x, y, false);
  pointer(x, y, true);
  pointer(x, y + 20, true);
  const InstrumentId dragged = app->dragged_instrument;
  EXPECT_LT(dragged, INSTRUMENT_COUNT);
  EXPECT_GT(ImGui::GetForegroundDrawList()->VtxBuffer.Size, 0);  // the card at the pointer
  // Held at the list's bottom edge the list scrolls on by itself.
  const float bottom = list->Pos.y + list->Size.y;
  pointer(x, bottom, true);
  pointer(x, bottom, true);
  pointer(x, bottom, true);
  EXPECT_GT(window_named("##browser_list")->Scroll.y, 0);
  EXPECT_EQ(app->dragged_instrument, dragged);  // set once, held
  pointer(x, bottom, false);  // released over the browser, left of the timeline
  EXPECT_EQ(app->dragged_instrument, AUDIO_TRACK);
  EXPECT_EQ(app->status, "Drop cancelled.");
  EXPECT_EQ(app->project.tracks.size(), 3u);
}

// A right press and release while a row is dragged drops the instrument there (any release
// ends the drag); the drag does not arm again while the left button stays down, so its release
// makes no second edit: one gesture, one track or one changed instrument, one undo step.
TEST_F(BrowserFrameTest, ARightClickDuringARowDragMakesOneEditAtMost) {
  struct Case {
    const char* name;
    float row;  // where over the rows the buttons go up, in rows from the lanes' top
    size_t tracks;  // the track count after the gesture
  };
  const Case cases[] = {{"over a track's middle: its instrument changes", 0.5f, 3},
                        {"far below the timeline, where nothing takes the right button: one new track", 6.5f, 4},
                        {"past the window's bottom edge: one new track", 8.5f, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app = test::make_test_app();
    frame();
    frame();
    ImGuiWindow* list = window_named("##browser_list");
    ASSERT_TRUE(list);
    const float x = list->Pos.x + 60, y = list->Pos.y + 80;  // a row's text, clear of star and plus
    const size_t depth = app->undo_stack.size();
    pointer(x, y, false);
    pointer(x, y, true);
    pointer(x, y + 20, true);
    const InstrumentId dragged = app->dragged_instrument;
    ASSERT_LT(dragged, INSTRUMENT_COUNT);
    const float tx = app->lane_origin.min_x + 200, ty = app->lane_origin.min_y + 112 * c.row;
    pointer(tx, ty, true);
    pointer(tx, ty, true);
    ImGui::GetIO().MouseDown[1] = true;
    frame();
    ImGui::GetIO().MouseDown[1] = false;
    frame();
    EXPECT_EQ(app->dragged_instrument, AUDIO_TRACK);  // the right release dropped it
    pointer(tx, ty + 5, true);
    pointer(tx, ty + 10, true);
    pointer(tx, ty + 10, false);
    frame();
    EXPECT_EQ(app->dragged_instrument, AUDIO_TRACK);
    EXPECT_EQ(app->project.tracks.size(), c.tracks);
    EXPECT_EQ(app->undo_stack.size(), depth + 1);
    if (c.tracks == 3) {
      EXPECT_EQ(app->project.tracks[0].instrument, dragged);
    }
  }
}

// The pointer height over the list at which the row control `word` of `name` is hovered.
std::optional<float> find_control(BrowserFrameTest& t, ImGuiWindow* list, const char* name, const char* word, float x) {
  const ImGuiID id = ImHashStr(word, 0, ImHashStr(name, 0, list->ID));
  for (float y = list->Pos.y; y < list->Pos.y + list->Size.y; y += 4) {
    t.pointer(x, y, false);
    t.pointer(x, y, false);
    if (GImGui->HoveredIdPreviousFrame == id) return y;
  }
  return std::nullopt;
}

TEST_F(BrowserFrameTest, StarAndPlusOfARow) {
  test::TempDir home("browser-frame-home");
  const char* old = std::getenv("HOME");
  const std::string saved = old ? old : "";
  ::setenv("HOME", home.path.c_str(), 1);
  frame();
  frame();
  ImGuiWindow* list = window_named("##browser_list");
  ASSERT_TRUE(list);
  const float right = list->WorkRect.Max.x;
  const auto star_y = find_control(*this, list, "Electric Piano", "star", right - 46);
  ASSERT_TRUE(star_y);
  gui.click(right - 46, *star_y, [&](GuiContext& ctx) { update_app(*app, ctx); });
  EXPECT_EQ(app->favourites, (FavouriteSet{"Electric Piano"}));
  EXPECT_EQ(test::read_text(home / ".quivertane_favorites"), "Electric Piano");
  gui.click(right - 46, *star_y, [&](GuiContext& ctx) { update_app(*app, ctx); });
  EXPECT_TRUE(app->favourites.empty());
  const auto plus_y = find_control(*this, list, "Clavinet", "plus", right - 20);
  ASSERT_TRUE(plus_y);
  gui.click(right - 20, *plus_y, [&](GuiContext& ctx) { update_app(*app, ctx); });
  ASSERT_EQ(app->project.tracks.size(), 4u);
  EXPECT_EQ(app->project.tracks.back().instrument, 8);
  EXPECT_EQ(app->dragged_instrument, AUDIO_TRACK);  // a click is no drag
  if (old) ::setenv("HOME", saved.c_str(), 1); else ::unsetenv("HOME");
}

TEST_F(BrowserFrameTest, HelpShortcutsScrollWithinTheirArea) {
  app->help_open = true;
  frame();
  // Tall enough that the shortcut area is in view below the tips.
  for (int i = 0; i < 2; ++i) {
    gui.frame([&](GuiContext& ctx) {
      ImGui::SetWindowSize("Quivertane Help", ImVec2(900, 880));
      update_app(*app, ctx);
    });
  }
  ImGuiWindow* help = window_named("Quivertane Help");
  ImGuiWindow* table = window_named("Quivertane Help/##shortcuts");
  ASSERT_TRUE(help && table);
  EXPECT_LE(table->Size.y, 300);
  EXPECT_GT(table->ScrollMax.y, 0);  // the later rows are reached by scrolling
  ImGuiTable* t = ImGui::TableFindByID(table->ChildId);
  if (!t) t = GImGui->Tables.GetByIndex(0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->ColumnsCount, 2);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Mended: the clear button was cut to a few points with its glyph culled, and the
// favourites-only message ran past the list. Nothing the card or its list draws is cut.
TEST_F(BrowserFrameTest, NoTextIsCutAndTheClearButtonShowsWholeAndClears) {
  BrowserState s = load_browser_state(gui.ctx.temp);
  s.favourites_only = true;  // no favourites: the empty message
  store_browser_state(gui.ctx.temp, s);
  const std::optional<ImVec2> at = search_field();
  ASSERT_TRUE(at);
  pointer(at->x, at->y, true);
  pointer(at->x, at->y, false);
  type("pad");
  frame();
  frame();
  ASSERT_EQ(load_browser_state(gui.ctx.temp).search, "pad");
  ImGuiWindow* card = window_named("##browser_card");
  ImGuiWindow* list = window_named("##browser_list");
  ASSERT_TRUE(card && list);
  EXPECT_EQ(joined(test::glyphs_cut_at_clip(*card->DrawList)), "");
  EXPECT_EQ(joined(test::glyphs_cut_at_clip(*list->DrawList)), "");
  EXPECT_FALSE(test::drawn_glyphs(*list->DrawList, 'N').empty());  // the message is drawn
  const std::vector<test::GlyphQuad> cross = test::drawn_glyphs(*card->DrawList, 0xD7);  // "×"
  ASSERT_EQ(cross.size(), 1u);
  const test::GlyphQuad& x = cross[0];
  EXPECT_GE(x.min.x, x.clip.x);
  EXPECT_LE(x.max.x, x.clip.z);
  EXPECT_LE(x.max.x, card->InnerClipRect.Max.x);
  // The field still has the focus, as right after typing: one click clears.
  gui.click((x.min.x + x.max.x) / 2, (x.min.y + x.max.y) / 2, [&](GuiContext& ctx) { update_app(*app, ctx); });
  frame();
  EXPECT_EQ(load_browser_state(gui.ctx.temp).search, "");
}

// Mended: at the window's first width 18 descriptions ran past their column. Every row of
// the shortcut grid is scrolled into view and none is cut, nor is any tip.
TEST_F(BrowserFrameTest, TheHelpWindowCutsNoTextAtItsFirstWidth) {
  gui.set_display(1360, 1600);
  app->help_open = true;
  auto sized_frame = [&] {
    gui.frame([&](GuiContext& ctx) {
      ImGui::SetWindowSize("Quivertane Help", ImVec2(520, 1400));
      update_app(*app, ctx);
    });
  };
  sized_frame();
  sized_frame();
  ImGuiWindow* help = window_named("Quivertane Help");
  ImGuiWindow* table = window_named("Quivertane Help/##shortcuts");
  ASSERT_TRUE(help && table);
  EXPECT_EQ(help->Size.x, 520);
  EXPECT_EQ(joined(test::glyphs_cut_at_clip(*help->DrawList)), "");
  bool bottom = false;
  for (int step = 0; step < 40 && !bottom; ++step) {
    ImGui::SetScrollY(table, step * 100.0f);
    sized_frame();
    SCOPED_TRACE(testing::Message() << "scrolled to " << table->Scroll.y);
    EXPECT_EQ(joined(test::glyphs_cut_at_clip(*table->DrawList)), "");
    bottom = table->Scroll.y >= table->ScrollMax.y;
  }
  EXPECT_GT(table->ScrollMax.y, 0);
  EXPECT_TRUE(bottom);  // every row came into view
}

// Mended: a key in the same input as the click that focuses the search field ran its
// command as well as being typed; that frame's focus now decides.
TEST_F(BrowserFrameTest, AKeyInTheBatchOfTheFocusingClickIsTypedNotRun) {
  const std::optional<ImVec2> at = search_field();
  ASSERT_TRUE(at);
  type("r");
  gui.ctx.input.keys = {{Key::R, true, false, {}}};
  gui.ctx.input.text = {{U'r', false}};
  pointer(at->x, at->y, true);  // the press focuses the field in this very frame
  EXPECT_TRUE(std::holds_alternative<RecordIdle>(app->record)) << app->status;
  pointer(at->x, at->y, false);
  frame();
  EXPECT_EQ(load_browser_state(gui.ctx.temp).search, "r");
  EXPECT_TRUE(std::holds_alternative<RecordIdle>(app->record));
  // Focused since the last frame: "?" is typed too, and opens no help.
  type("?");
  gui.ctx.input.text = {{U'?', false}};
  frame();
  EXPECT_FALSE(app->help_open);
  EXPECT_EQ(load_browser_state(gui.ctx.temp).search, "r?");
}

}  // namespace
}  // namespace quivertane
