/*
 * Draws the instrument browser card of the left panel with Dear ImGui: a title and count line, a
 * search row, wrapping category chips, a scrolling list of instrument rows grouped by category,
 * and an import button. browser_panel_body loads a BrowserState from ctx.temp each frame and
 * stores it back after instrument_browser has drawn against it, so the search text, filters and a
 * pending scroll carry over between frames. Each row is one item, and its star and plus controls
 * overlap it as separate items. A drag started on a row writes its instrument into
 * app.dragged_instrument, which the list reads to decide whether to auto-scroll. Sizes that are
 * only known after drawing are handled in one of two ways: with draw-list channels, which paint a
 * background beneath contents already drawn, or by carrying the size to the next frame through
 * ctx.temp.
 */
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

#include "chrome/browser.h"
#include "chrome/browser_ui.h"
#include "widgets/category_icons.h"
#include "widgets/fonts.h"
#include "widgets/imgui_colors.h"
#include "widgets/imgui_points.h"
#include "chrome/panel_layout.h"
#include "edit/clip_ops.h"
#include "files/audio_actions.h"
#include "pointer/pointer_widget.h"

namespace quivertane {
namespace {
using namespace browser_colors;  // the palette's colours of this view

// Height in points of every instrument row; the row's vertical centre, and with it the icon, both
// text lines, the star and the plus, is derived from it.
constexpr float ROW_HEIGHT = 52;
// Key under which the list's content height from the previous frame is kept in ctx.temp, so the
// list can be sized before its rows are drawn.
constexpr WidgetId LIST_CONTENT_HEIGHT = widget_id("chrome.browser.list_content_height");

// An empty item of height h, so the cursor advances the way ImGui layout expects.
void space(float h) { ImGui::Dummy(v2(0, h)); }

ImVec2 text_size(float size, std::string_view text) {
  // Unwrapped size at the given point size, measured with the same font text_font returns for
  // painting; the explicit end pointer means the text needs no terminator.
  return text_font(size)->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size());
}

void paint_text(ImDrawList* dl, float size, ImVec2 at, Rgba color, std::string_view text, const ImVec4* clip = nullptr) {
  // A null clip adds no clipping beyond the draw list's own.
  dl->AddText(text_font(size), size, at, to_u32(color), text.data(), text.data() + text.size(), 0, clip);
}

// A label of the exact text size as one item.
void sized_label(float size, Rgba color, std::string_view text) {
  // The position is read before Dummy, which moves the cursor; the text is then painted into the
  // box Dummy reserved.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 sz = text_size(size, text);
  ImGui::Dummy(sz);
  paint_text(ImGui::GetWindowDrawList(), size, at, color, text);
}

// The magnifier in front of the search field, drawn: the font holds no emoji.
void search_glyph(float size) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float h = ImGui::GetFrameHeight();
  // A box `size` wide and one frame tall, so the field placed after SameLine lines up with it.
  ImGui::Dummy(v2(size, h));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The lens centre sits at 42% of the width, slightly above mid-height; the handle runs
  // down-right from 0.7 r to 1.7 r off the centre, e.g. at size 12 r is 3.6 and the handle spans
  // 2.52 to 6.12 points on each axis.
  const ImVec2 c = v2(p.x + size * 0.42f, p.y + h / 2 - size * 0.08f);
  const float r = size * 0.3f;
  const ImU32 col = to_u32(TEXT_GREY);
  dl->AddCircle(c, r, col, 0, 1.4f);
  dl->AddLine(v2(c.x + r * 0.7f, c.y + r * 0.7f), v2(c.x + r * 1.7f, c.y + r * 1.7f), col, 1.6f);
}

// The clear button: "×" with a narrow padding, so that it fits the room the field leaves.
constexpr const char* CLEAR_LABEL = "\xC3\x97";  // "×"
constexpr float CLEAR_PADDING = 3;
constexpr float CLEAR_GAP = 4;

// `right`: the row's inner right edge, where its clipping ends. True when the clear button
// emptied the search: the field above it was drawn with the old text.
bool search_box(std::string& search, float right) {
  bool cleared = false;
  search_glyph(12);
  ImGui::SameLine();
  // Space from the field's start to the row's right edge.
  const float avail = right - ImGui::GetCursorScreenPos().x;
  // Space left for the clear button: the gap, the glyph and its padding on both sides, and never
  // less than 22 points.
  const float room = std::max(22.0f, CLEAR_GAP + ImGui::CalcTextSize(CLEAR_LABEL).x + 2 * CLEAR_PADDING);
  // The field's frame and border are made invisible so that it shows the fill browser_search_row
  // paints behind it; the four pushes are undone just after the field.
  ImGui::PushStyleColor(ImGuiCol_FrameBg, to_u32(INVISIBLE));
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, to_u32(INVISIBLE));
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, to_u32(INVISIBLE));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
  // The field gets what the button does not need, but at least 40 points; on a very narrow row it
  // can run past `right`, where the caller's clip rectangle cuts it.
  ImGui::SetNextItemWidth(std::max(avail - room, 40.0f));
  ImGui::InputTextWithHint("##search", "Search", &search);
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(3);
  // The button appears only while there is text, and it is drawn after the field, so the field
  // already shows the old text in this frame.
  if (!search.empty()) {
    ImGui::SameLine(0, CLEAR_GAP);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, v2(CLEAR_PADDING, 0));
    if (ImGui::SmallButton(CLEAR_LABEL)) {
      search.clear();
      cleared = true;
    }
    ImGui::PopStyleVar();
  }
  return cleared;
}

// The light field behind the search row, painted after the row is known. True when the
// clear button emptied the search.
bool browser_search_row(std::string& search) {
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Channel 1 takes the row's contents and channel 0 takes the fill, whose height is only known
  // after them; ChannelsMerge then puts the fill beneath the contents.
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos(v2(top.x + 10, top.y + 6));
  ImGui::BeginGroup();
  ImGui::PushItemWidth(width - 20);
  // Clips 10 points inside each side; the 1000-point depth leaves only the horizontal bounds in
  // effect.
  ImGui::PushClipRect(v2(top.x + 10, top.y), v2(top.x + width - 10, top.y + 1000), true);
  const bool cleared = search_box(search, top.x + width - 10);
  ImGui::PopClipRect();
  ImGui::PopItemWidth();
  ImGui::EndGroup();
  // The fill ends 6 points below the group, mirroring the 6-point offset at the top.
  const float bottom = ImGui::GetItemRectMax().y + 6;
  dl->ChannelsSetCurrent(0);
  dl->AddRectFilled(top, v2(top.x + width, bottom), to_u32(HEADER_FILL), 10);
  dl->ChannelsMerge();
  // The cursor goes back to the top and one Dummy reserves the whole row, so the next item starts
  // below the fill.
  ImGui::SetCursorScreenPos(top);
  ImGui::Dummy(v2(width, bottom - top.y));
  return cleared;
}

// Draws the favourites chip, "All", and one chip per category, wrapping them into lines.
// Favourites toggles its flag, "All" sets ALL_CATEGORIES, and a category chip selects that index.
void category_chips(bool& favourites_only, uint8_t& category_filter) {
  const float left = ImGui::GetCursorScreenPos().x;
  const float right = left + ImGui::GetContentRegionAvail().x;
  const float pad = ImGui::GetStyle().FramePadding.x;
  float x = left, y = ImGui::GetCursorScreenPos().y, row_h = 0;
  bool first = true;
  // Wraps onto a new row when the chip would pass the right edge.
  auto place = [&](const char* label) {
    // Matches chip's width for 12-point text: the label plus frame padding on both sides.
    const float w = text_size(12, label).x + 2 * pad;
    if (!first && x + w > right) {
      x = left;
      y += row_h + 6;
      row_h = 0;
    }
    first = false;
    ImGui::SetCursorScreenPos(v2(x, y));
    return w;
  };
  auto one = [&](const char* label, bool selected) {
    const float w = place(label);
    const bool clicked = chip(label, selected, HEADER_FILL, 12);
    x += w + 5;
    row_h = std::max(row_h, ImGui::GetItemRectSize().y);
    return clicked;
  };
  // The selection is copied before any chip is drawn, so every chip in one frame is drawn from the
  // same selection, even after a click has changed it.
  const bool fav = favourites_only, all = category_filter == ALL_CATEGORIES;
  const uint8_t shown = category_filter;
  if (one(FAVOURITES_CHIP, fav)) favourites_only = !favourites_only;
  if (one("All", all)) category_filter = ALL_CATEGORIES;
  for (uint8_t c = 0; c < CATEGORY_COUNT; ++c) {
    // The index scopes the chip's id, which chip takes from its label.
    ImGui::PushID(c);
    if (one(CATEGORY_CHIP_LABELS[c], shown == c)) category_filter = c;
    ImGui::PopID();
  }
  // row_h holds only the last line's height and y its top, so this Dummy ends the block below
  // every chip.
  ImGui::SetCursorScreenPos(v2(left, y));
  ImGui::Dummy(v2(right - left, row_h));
}

// A category-coloured dot followed by the category's header text, with the text centred vertically
// on the dot.
void browser_category_header(InstrumentCategory c) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  // Reserves the dot's 8-point square; the dot's centre is 4 points in from its top-left corner.
  ImGui::Dummy(v2(8, 8));
  const ImVec2 dot = v2(p.x + 4, p.y + 4);
  ImGui::SameLine();
  const std::string text = category_header_text(c);
  const float h = text_size(10.5f, text).y;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Centres the text on the dot's line, e.g. text 14 points tall starts 3 points above the
  // square's top.
  ImGui::SetCursorScreenPos(v2(at.x, p.y + 4 - h / 2));
  sized_label(10.5f, TEXT_GREY, text);
  // Painted after the label, with a 3.5-point radius inside the reserved square.
  ImGui::GetWindowDrawList()->AddCircleFilled(dot, 3.5f, to_u32(category_color(c)));
}

// Wrapped at the list's width, each line centred.
void browser_empty_message(bool favourites_only) {
  const std::string_view text = favourites_only ? NO_FAVOURITES_TEXT : NOTHING_FOUND_TEXT;
  const float width = ImGui::GetContentRegionAvail().x;
  const float left = ImGui::GetCursorPosX();
  ImFont* font = ImGui::GetFont();
  // Converts the font's base size to the current size, the scale CalcWordWrapPositionA takes.
  const float scale = ImGui::GetFontSize() / font->FontSize;
  ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(TEXT_GREY));
  const char* s = text.data();
  const char* end = s + text.size();
  while (s < end) {
    const char* brk = font->CalcWordWrapPositionA(scale, s, end, width);
    if (brk == s) ++brk;  // a word wider than the list: at least one character per line
    while (brk < end && (*brk & 0xC0) == 0x80) ++brk;
    const char* line_end = brk;
    while (line_end > s && line_end[-1] == ' ') --line_end;
    const float w = ImGui::CalcTextSize(s, line_end).x;
    ImGui::SetCursorPosX(left + std::max((width - w) / 2, 0.0f));
    ImGui::TextUnformatted(s, line_end);
    s = brk;
    while (s < end && *s == ' ') ++s;
  }
  ImGui::PopStyleColor();
}

// The ten vertices alternate; a favourite is filled as the pentagon of the odd ones plus, for each
// even one, a triangle with its two neighbours, with (i + 9) % 10 wrapping index 0 to 9. A star
// that is not a favourite is only outlined, and only while the pointer is over its row.
void paint_star(ImDrawList* dl, Point s, bool favourite, bool over_row) {
  const auto v = star_vertices(s);
  ImVec2 pts[10];
  for (int i = 0; i < 10; ++i) pts[i] = v2(v[i]);
  if (favourite) {
    const ImU32 col = to_u32(ACCENT);
    const ImVec2 inner[5] = {pts[1], pts[3], pts[5], pts[7], pts[9]};
    dl->AddConvexPolyFilled(inner, 5, col);
    for (int i = 0; i < 10; i += 2) dl->AddTriangleFilled(pts[(i + 9) % 10], pts[i], pts[i + 1], col);
  } else if (over_row) {
    dl->AddPolyline(pts, 10, to_u32(TEXT_GREY), ImDrawFlags_Closed, 1.4f);
  }
}

// An invisible square control of `size` centred at `c`, with its tooltip.
bool row_control(const char* word, Point c, float size, const char* tooltip, bool& hovered) {
  ImGui::SetCursorScreenPos(v2(c.x - size / 2, c.y - size / 2));
  const bool clicked = ImGui::InvisibleButton(word, v2(size, size));
  // Passed back so that painting can enlarge the hovered plus.
  hovered = ImGui::IsItemHovered();
  if (hovered) ImGui::SetTooltip("%s", tooltip);
  return clicked;
}

// What a row shows beside its instrument.
struct RowLook {
  // tinted marks the current instrument; plus_offered says whether the plus may be shown at all.
  bool tinted, over_row, favourite, plus_hovered, plus_offered;
};

void paint_browser_row(ImDrawList* dl, InstrumentId id, const std::string& name, const Rect& r, Point star, Point plus,
                       const RowLook& look) {
  const float cy = r.min_y + ROW_HEIGHT / 2;
  // The tint takes precedence over the hover fill.
  if (look.tinted)
    dl->AddRectFilled(v2(r.min_x, r.min_y), v2(r.max_x, r.max_y), to_u32(with_alpha(ACCENT, 16)), 12);
  else if (look.over_row)
    dl->AddRectFilled(v2(r.min_x, r.min_y), v2(r.max_x, r.max_y), to_u32(ROW_HOVER), 12);
  // The icon fills a 34-point square 8 points in from the left.
  paint_category_icon(dl, Rect{r.min_x + 8, cy - 17, r.min_x + 42, cy + 17}, id);
  // Text stops 62 points short of the right edge, keeping clear of the star and the plus.
  const ImVec4 clip(r.min_x, r.min_y, r.max_x - 62, r.max_y);
  const std::string_view desc = instrument_description(id);
  // The name is centred 8 points above the row's middle and the description 9 points below it.
  paint_text(dl, 13.5f, v2(r.min_x + 54, cy - 8 - text_size(13.5f, name).y / 2), TEXT_DARK, name, &clip);
  paint_text(dl, 11, v2(r.min_x + 54, cy + 9 - text_size(11, desc).y / 2), TEXT_GREY, desc, &clip);
  paint_star(dl, star, look.favourite, look.over_row);
  if (look.plus_offered && look.over_row) {
    const ImVec2 p = v2(plus);
    // The plus grows from a 10-point to an 11.5-point radius while hovered.
    dl->AddCircleFilled(p, look.plus_hovered ? 11.5f : 10, to_u32(ACCENT));
    dl->AddLine(v2(p.x - 4, p.y), v2(p.x + 4, p.y), to_u32(WHITE), 1.6f);
    dl->AddLine(v2(p.x, p.y - 4), v2(p.x, p.y + 4), to_u32(WHITE), 1.6f);
  }
}

void browser_row(AppState& app, GuiContext& ctx, InstrumentId id, std::optional<InstrumentId> tinted) {
  const std::string name(instrument_name(id));
  // The name scopes the ids of the row, star and plus, so they stay unique across rows as long as
  // names differ.
  ImGui::PushID(name.c_str());
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const Rect r{top.x, top.y, top.x + width, top.y + ROW_HEIGHT};
  const float cy = top.y + ROW_HEIGHT / 2;
  const PointerEvents row = pointer_widget(ctx, "row", r);
  // The row's pointer events cover its full rectangle.
  ImGui::SetItemAllowOverlap();  // the star and the plus take the pointer over the row
  if (row.hovered) set_cursor(ctx, CursorKind::OpenHand);

  const bool favourite = app.favourites.contains(name);
  bool star_hovered = false, plus_hovered = false;
  // The star and plus are centred vertically, 46 and 20 points from the right edge.
  const Point star{r.max_x - 46, cy}, plus{r.max_x - 20, cy};
  const bool star_clicked =
      row_control("star", star, 22, favourite ? "Remove from favourites" : "Add to favourites", star_hovered);
  const bool plus_clicked =
      row_control("plus", plus, 24, "Add as a new track (or drag it onto the timeline)", plus_hovered);
  // The controls moved the cursor; one row-sized Dummy from the top keeps every row exactly
  // ROW_HEIGHT tall in the layout.
  ImGui::SetCursorScreenPos(top);
  ImGui::Dummy(v2(width, ROW_HEIGHT));  // the row's place in the list

  // Tested against the rectangle rather than the item, so it stays true while the pointer is on
  // the star or the plus.
  const bool over_row = ImGui::IsMouseHoveringRect(v2(r.min_x, r.min_y), v2(r.max_x, r.max_y), true);
  // Most rows lie outside the list's scrolled view: their widgets stay, their painting goes.
  if (ImGui::IsRectVisible(v2(r.min_x, r.min_y), v2(r.max_x, r.max_y))) {
    // The plus is offered only while app.dragged_instrument equals AUDIO_TRACK.
    const RowLook look{tinted == id, over_row, favourite, plus_hovered, app.dragged_instrument == AUDIO_TRACK};
    paint_browser_row(ImGui::GetWindowDrawList(), id, name, r, star, plus, look);
  }
  ImGui::PopID();

  // Returning here means a star click in the same frame starts no drag and adds no track.
  if (star_clicked) {
    toggle_favourite(app, id);
    return;
  }
  // Once a press: a drop that another button's release made while this one is held ends the
  // drag for good, and the press's own release then drops nothing a second time.
  if (row.drag_started && app.dragged_instrument == AUDIO_TRACK) app.dragged_instrument = id;
  // Under the same condition as the drag, a plus click adds nothing while a drag holds an
  // instrument.
  if (plus_clicked && app.dragged_instrument == AUDIO_TRACK) add_track_with_instrument(app, id);
}

void browser_rows(AppState& app, GuiContext& ctx, const FilterContext& filter) {
  // Rows are spaced 2 points apart; horizontal spacing is left as it was.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v2(ImGui::GetStyle().ItemSpacing.x, 2));
  const std::optional<InstrumentId> tinted = current_instrument(app);
  bool any = false;
  for (const BrowserSection& s : browser_sections(filter)) {
    // Category headers appear only when all categories are listed.
    if (filter.category_filter == ALL_CATEGORIES) {
      space(8);
      browser_category_header(s.category);
      space(2);
    }
    for (InstrumentId id : s.ids) browser_row(app, ctx, id, tinted);
    any = true;
  }
  // Shown only when browser_sections returned no section at all.
  if (!any) {
    space(20);
    browser_empty_message(filter.favourites_only);
  }
  ImGui::PopStyleVar();
}

// A full-width, 34-point button drawn by hand: an invisible button takes the input, and a rounded
// fill and a centred label are painted over it.
void import_button(AppState& app) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImVec2 size = v2(ImGui::GetContentRegionAvail().x, 34);
  const bool clicked = ImGui::InvisibleButton("##import_wav", size);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(p, v2(p.x + size.x, p.y + size.y), to_u32(HEADER_FILL), 10);
  const char* label = "Import WAV\xE2\x80\xA6";  // "Import WAV…"
  const ImVec2 t = text_size(13, label);
  paint_text(dl, 13, v2(p.x + (size.x - t.x) / 2, p.y + (size.y - t.y) / 2), TEXT_DARK, label);
  if (clicked) import_audio_dialog(app);
}

// Draws top to bottom: the header lines, search, chips, list and import button.
void instrument_browser(AppState& app, GuiContext& ctx, BrowserState& state) {
  sized_label(17, TEXT_DARK, "Instruments");
  sized_label(11.5f, TEXT_GREY, browser_count_line());
  space(8);
  // The click lands in the frame after the press, which may be the last one drawn for it.
  if (browser_search_row(state.search) && ctx.repaint) ctx.repaint->request_repaint();
  space(8);
  category_chips(state.favourites_only, state.category_filter);
  space(8);

  // Built after the chips, so a chip clicked in this frame already filters this frame's list.
  const FilterContext filter{state.category_filter, state.favourites_only, app.favourites, search_key(state.search)};
  // The list may use the remaining height except 50 points for the gap and the import button, and
  // gets at least 100 points.
  const float max_h = std::max(ImGui::GetContentRegionAvail().y - 50, 100.0f);
  // The list is as tall as its contents were last frame, up to its limit.
  const float content_h = ctx.temp.get_or(LIST_CONTENT_HEIGHT, max_h);
  // E.g. with a limit of 500, last frame's 300 gives 300 and 800 gives 500; on the first frame the
  // list starts at the limit.
  const float list_h = std::min(content_h, max_h);
  // Scroll computed in an earlier frame is applied before the child begins, then cleared so that
  // it is applied once.
  if (state.pending_scroll) {
    ImGui::SetNextWindowScroll(v2(-1, *state.pending_scroll));
    state.pending_scroll.reset();
  }
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, v2(0, 0));
  ImGui::BeginChild("##browser_list", v2(ImGui::GetContentRegionAvail().x, list_h), false);
  ImGui::PopStyleVar();
  browser_rows(app, ctx, filter);
  // The cursor's Y after the last row is the content height, kept for the next frame's sizing.
  ctx.temp.set(LIST_CONTENT_HEIGHT, ImGui::GetCursorPosY());
  const float offset = ImGui::GetScrollY();
  // Five lines of text or two thirds of the list's height, whichever is smaller, floored; e.g.
  // font 14 and height 300 give min(70, 201) = 70.
  const float wheel_step = std::floor(std::min(5 * ImGui::GetFontSize(), ImGui::GetWindowHeight() * 0.67f));
  ImGui::EndChild();
  const ImVec2 lmin = ImGui::GetItemRectMin(), lmax = ImGui::GetItemRectMax();

  // Only while a drag holds an instrument: drag_auto_scroll gets the pointer, the list's
  // rectangle, the current offset and the wheel movement in points, and any result becomes the
  // pending scroll for the next frame.
  if (app.dragged_instrument != AUDIO_TRACK) {
    if (ImGui::IsMousePosValid()) {
      const ImVec2 m = ImGui::GetMousePos();
      const auto next = drag_auto_scroll(Point{m.x, m.y}, Rect{lmin.x, lmin.y, lmax.x, lmax.y}, offset,
                                         ImGui::GetIO().MouseWheel * wheel_step);
      if (next) state.pending_scroll = next;
    }
    // Repainting continues on each frame of the drag, so auto-scrolling goes on without new input
    // events.
    if (ctx.repaint) ctx.repaint->request_repaint();
  }
  space(8);
  import_button(app);
}

}  // namespace

bool chip(const char* label, bool selected, Rgba fill, float text_size_pt) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 t = text_size(text_size_pt, label);
  // Padding on both sides of the label, and at least 24 points tall.
  const ImVec2 size = v2(t.x + 2 * style.FramePadding.x, std::max(24.0f, t.y + 2 * style.FramePadding.y));
  const ImVec2 p = ImGui::GetCursorScreenPos();
  // The label doubles as the button's id, so callers that repeat labels push their own ID, as
  // category_chips does.
  const bool clicked = ImGui::InvisibleButton(label, size);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(p, v2(p.x + size.x, p.y + size.y), to_u32(selected ? ACCENT : fill), 12);
  paint_text(dl, text_size_pt, v2(p.x + (size.x - t.x) / 2, p.y + (size.y - t.y) / 2), selected ? WHITE : TEXT_DARK,
             label);
  return clicked;
}

void browser_panel_body(AppState& app, GuiContext& ctx) {
  // The state is copied in here and moved back after drawing; changes made during the frame only
  // persist through store_browser_state.
  BrowserState state = load_browser_state(ctx.temp);
  const PanelFrame margins = panel_frame(PanelKind::Browser);
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // The card fills the available space less panel_frame's right and bottom margins, kept at 1
  // point or more on each axis.
  const ImVec2 size = v2(std::max(avail.x - margins.right, 1.0f), std::max(avail.y - margins.bottom, 1.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, v2(12, 12));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 14);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, to_vec4(WHITE));
  ImGui::PushStyleColor(ImGuiCol_Border, to_vec4(BORDER));
  // The card itself neither scrolls nor takes the wheel, leaving scrolling to the inner list.
  ImGui::BeginChild("##browser_card", size, true, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  // Popped right after the card begins, so the nested list child does not inherit the card's
  // padding, rounding, border or colours.
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(3);
  instrument_browser(app, ctx, state);
  ImGui::EndChild();
  store_browser_state(ctx.temp, std::move(state));
}

}  // namespace quivertane
