#include "app/panels.h"

#include <imgui.h>

#include "arrangement/arrangement_view.h"
#include "app/bottom_panel.h"
#include "chrome/browser_ui.h"
#include "commands/command_table.h"
#include "widgets/fonts.h"
#include "widgets/imgui_colors.h"
#include "widgets/imgui_points.h"
#include "chrome/menus_ui.h"
#include "chrome/panel_layout.h"
#include "chrome/transport_bar.h"
#include "edit/gesture.h"
#include "keyboard/onscreen_keyboard.h"
#include "mixer/mixer_page.h"
#include "pianoroll/piano_roll.h"
#include "platform/frame_cursor.h"

namespace quivertane {
namespace {

constexpr WidgetId MENU_CONTENT_HEIGHT = widget_id("panel.menu.content_height");
constexpr WidgetId TRANSPORT_CONTENT_HEIGHT = widget_id("panel.transport.content_height");

constexpr ImGuiWindowFlags PANEL_FLAGS =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus |
    ImGuiWindowFlags_NoScrollWithMouse |
    // A strip replacing a panel is a new window; taking focus would close an open menu.
    ImGuiWindowFlags_NoFocusOnAppearing;

// Which edge of a panel faces the rest of the window (where the separator line goes).
enum class Facing { Down, Up, Right, None };

// Opens a panel window over `r` with its margins and fill; always paired with end_panel.
void begin_panel(const char* id, const Rect& r, PanelKind kind, Facing facing) {
  const PanelFrame f = panel_frame(kind);
  ImGui::SetNextWindowPos(v2(r.min_x, r.min_y));
  ImGui::SetNextWindowSize(v2(r.width(), r.height()));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, v2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, v2(1, 1));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, to_vec4(f.fill));
  // A panel of the window's own fill leaves the window showing: most of it lies under the
  // body's cards and views, and would be painted twice.
  ImGui::Begin(id, nullptr, PANEL_FLAGS | (f.fill == WINDOW_FILL ? ImGuiWindowFlags_NoBackground : 0));
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(4);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 line = ImGui::GetColorU32(ImGuiCol_Separator);
  dl->PushClipRect(v2(r.min_x, r.min_y), v2(r.max_x, r.max_y), false);
  switch (facing) {
    case Facing::Down: dl->AddLine(v2(r.min_x, r.max_y - 0.5f), v2(r.max_x, r.max_y - 0.5f), line); break;
    case Facing::Up: dl->AddLine(v2(r.min_x, r.min_y + 0.5f), v2(r.max_x, r.min_y + 0.5f), line); break;
    case Facing::Right: dl->AddLine(v2(r.max_x - 0.5f, r.min_y), v2(r.max_x - 0.5f, r.max_y), line); break;
    case Facing::None: break;
  }
  dl->PopClipRect();
  // The body sits inside the margins.
  const ImVec2 body_min = v2(r.min_x + f.left, r.min_y + f.top);
  const ImVec2 body_max = v2(std::max(r.max_x - f.right, body_min.x), std::max(r.max_y - f.bottom, body_min.y));
  ImGui::SetCursorScreenPos(body_min);
  ImGui::PushClipRect(body_min, body_max, true);
  ImGui::BeginGroup();
}

// Closes the panel; returns the height its content took.
float end_panel() {
  ImGui::EndGroup();
  const float h = ImGui::GetItemRectSize().y;
  ImGui::PopClipRect();
  ImGui::End();
  return h;
}

void status_line_body(const AppState& app) {
  ImGui::PushFont(text_font(12));
  ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(TEXT_GREY));
  ImGui::TextUnformatted(app.status.c_str());
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void keyboard_hidden_strip(AppState& app) {
  static const std::string tooltip = with_keys("Show keyboard ({})", {CommandId::ToggleKeyboard});
  if (panel_title_row("Keyboard", tooltip)) app.show_keyboard = true;
}

void show_instruments_button(AppState& app) {
  static const std::string tooltip = with_keys("Show instruments ({})", {CommandId::ToggleBrowser});
  if (icon_toggle_button(false, false, tooltip)) app.show_browser = true;
}

void show_bottom_panel_button(AppState& app) {
  static const std::string tooltip = with_keys("Show piano roll & mixer ({})", {CommandId::ToggleDetail});
  if (panel_title_row("Piano roll & Mixer", tooltip)) app.show_detail = true;
}

// The mixer tab: the page over the rest of the panel body, or the text for no tracks.
void mixer_tab_body(AppState& app, GuiContext& ctx) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImVec2 end = ImGui::GetWindowDrawList()->GetClipRectMax();
  const size_t n = app.project.tracks.size();
  if (n == 0) {
    ImGui::Dummy(v2(0, 30 - ImGui::GetStyle().ItemSpacing.y));
    no_tracks_message(end.x - p.x);
    return;
  }
  mixer_page(app, ctx, n, end.x - p.x, end.y - p.y, app.audio_output.analyzer.get());
}

void bottom_panel_body(AppState& app, GuiContext& ctx) {
  // With no pointer button held the gesture is over: the next knob or fader drag takes a
  // new undo snapshot.
  if (!ImGui::IsAnyMouseDown()) end_undo_gesture(ctx);
  // The header row, then 4 px: the row's own item spacing would add to them.
  const ImVec2 header = ImGui::GetCursorScreenPos();
  bottom_panel_header(app, ctx, bottom_header_inputs(app));
  ImGui::SetCursorScreenPos(v2(header.x, header.y + ImGui::GetFrameHeight() + 4));
  if (app.bottom_tab == 1) {
    // The roll is not drawn: a key it auditions or a drag it runs must not outlive it.
    end_roll_gestures(app, ctx);
    mixer_tab_body(app, ctx);
  } else {
    piano_roll_panel(app, ctx);
  }
}

void central_panel_body(AppState& app, GuiContext& ctx) {
  // The timeline fills this panel; it also records where it lies, for the instrument drop.
  arrangement_view(app, ctx);
}

// One of the three panels that hide to a strip, with its floating hide button.
struct OptionalPanel {
  const char* panel_id;
  const char* strip_id;
  PanelKind kind, strip_kind;
  Facing facing;
  const char* hide_id;
  bool vertical, backdrop;
  const char* hide_tooltip;  // "{}" stands for the key of `toggle`, which shows and hides it
  CommandId toggle;
  Rect (*hide_button)(const Rect& panel);
};

constexpr OptionalPanel KEYBOARD_PANEL{"##keyboard_panel", "##keyboard_strip", PanelKind::Keyboard,
                                       PanelKind::KeyboardStrip, Facing::Up, "eye_keys", true, true,
                                       "Hide keyboard ({})", CommandId::ToggleKeyboard, keyboard_hide_button};
constexpr OptionalPanel BROWSER_PANEL{"##browser_panel", "##browser_strip", PanelKind::Browser,
                                      PanelKind::BrowserStrip, Facing::Right, "eye_browser", false, false,
                                      "Hide instruments ({})", CommandId::ToggleBrowser, browser_hide_button};
constexpr OptionalPanel BOTTOM_PANEL{"##bottom_panel", "##bottom_strip", PanelKind::Bottom,
                                     PanelKind::BottomStrip, Facing::Up, "eye_detail", true, true,
                                     "Hide piano roll & mixer ({})", CommandId::ToggleDetail, bottom_hide_button};

// The panel and its hide button while `shown`, else its strip. A hide click clears the
// switch, which the layout follows from the next frame.
template <class Body, class Strip>
void optional_panel(bool& shown, const Rect& r, const OptionalPanel& p, Body body, Strip strip) {
  if (shown) {
    begin_panel(p.panel_id, r, p.kind, p.facing);
    body();
    end_panel();
    const Rect b = p.hide_button(r);
    if (floating_hide_button(p.hide_id, b.min_x, b.min_y, p.vertical, with_keys(p.hide_tooltip, {p.toggle}),
                             p.backdrop))
      shown = false;
  } else {
    begin_panel(p.strip_id, r, p.strip_kind, p.facing);
    strip();
    end_panel();
  }
}

}  // namespace

bool icon_toggle_button(bool vertical, bool active, const std::string& tooltip) {
  ImGui::PushID(tooltip.c_str());
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const bool clicked = ImGui::InvisibleButton("##toggle", v2(TOGGLE_WIDTH, TOGGLE_HEIGHT));
  const bool hovered = ImGui::IsItemHovered();
  ImGui::PopID();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 q = v2(p.x + TOGGLE_WIDTH, p.y + TOGGLE_HEIGHT);
  if (hovered) dl->AddRectFilled(p, q, to_u32(HOVER_FILL), 8);
  const ImU32 text = to_u32(hovered ? TEXT_DARK : TEXT_GREY);
  const ImU32 glyph = active ? text : to_u32(ACCENT);
  const float cx = (p.x + q.x) / 2, cy = (p.y + q.y) / 2;
  dl->AddRect(v2(cx - 8, cy - 6), v2(cx + 8, cy + 6), glyph, 3, 0, 1.5f);
  if (vertical) {
    if (active) {
      dl->AddRectFilled(v2(cx - 7.25f, cy + 1.5f), v2(cx + 7.25f, cy + 5.25f), text, 2,
                        ImDrawFlags_RoundCornersBottom);
    }
    dl->AddLine(v2(cx - 7.25f, cy + 1.5f), v2(cx + 7.25f, cy + 1.5f), glyph, 1.5f);
  } else {
    if (active) {
      dl->AddRectFilled(v2(cx - 7.25f, cy - 5.25f), v2(cx - 2.5f, cy + 5.25f), text, 2,
                        ImDrawFlags_RoundCornersLeft);
    }
    dl->AddLine(v2(cx - 2.5f, cy - 5.25f), v2(cx - 2.5f, cy + 5.25f), glyph, 1.5f);
  }
  if (hovered) {
    set_frame_cursor(CursorKind::PointingHand);
    ImGui::SetTooltip("%s", tooltip.c_str());
  }
  return clicked;
}

bool floating_hide_button(const std::string& id, float x, float y, bool vertical,
                          const std::string& tooltip, bool backdrop) {
  // A window of its own, created after the panels (which never come to the front), so it
  // stays above them; it spans the shadow too.
  ImGui::SetNextWindowPos(v2(x - 1, y));
  ImGui::SetNextWindowSize(v2(TOGGLE_WIDTH + 2, TOGGLE_HEIGHT + 3));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, v2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, v2(1, 1));
  ImGui::Begin(id.c_str(), nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoFocusOnAppearing |
                   ImGuiWindowFlags_NoNav);
  ImGui::PopStyleVar(3);
  if (backdrop) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(v2(x - 1, y + 0.5f), v2(x + 31, y + 24.5f), to_u32(BUTTON_SHADOW), 12);
    dl->AddRectFilled(v2(x, y), v2(x + 30, y + 22), to_u32(WHITE), 11);
  }
  ImGui::SetCursorScreenPos(v2(x, y));
  const bool clicked = icon_toggle_button(vertical, true, tooltip);
  ImGui::End();
  return clicked;
}

bool panel_show_chip(const std::string& label, const std::string& tooltip) {
  const float row_top = ImGui::GetCursorScreenPos().y;
  const float row_h = std::max(ImGui::GetContentRegionAvail().y, TOGGLE_HEIGHT);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v2(6, ImGui::GetStyle().ItemSpacing.y));
  ImGui::SetCursorScreenPos(v2(ImGui::GetCursorScreenPos().x, row_top + (row_h - TOGGLE_HEIGHT) / 2));
  bool clicked = icon_toggle_button(true, false, tooltip);
  ImGui::SameLine();
  ImGui::PushFont(text_font(12));
  const float text_h = ImGui::GetTextLineHeight();
  ImGui::SetCursorScreenPos(v2(ImGui::GetCursorScreenPos().x, row_top + (row_h - text_h) / 2));
  ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(TEXT_GREY));
  ImGui::TextUnformatted(label.c_str());
  ImGui::PopStyleColor();
  ImGui::PopFont();
  if (ImGui::IsItemHovered()) set_frame_cursor(CursorKind::PointingHand);
  if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) clicked = true;
  ImGui::PopStyleVar();
  return clicked;
}

bool panel_title_row(const std::string& label, const std::string& tooltip) {
  return panel_show_chip(label, tooltip);
}

void layout_panels_step(AppState& app, GuiContext& ctx) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const PanelSwitches shown{app.show_browser, app.show_detail, app.show_keyboard};
  const PanelLayout l = layout_panels(display.x, display.y, shown, ctx.temp.get_or(MENU_CONTENT_HEIGHT, 0.0f),
                                      ctx.temp.get_or(TRANSPORT_CONTENT_HEIGHT, 0.0f));

  begin_panel("##menu_panel", l.menu, PanelKind::Menu, Facing::Down);
  menu_bar(app, ctx);
  ctx.temp.set(MENU_CONTENT_HEIGHT, end_panel());

  begin_panel("##transport_panel", l.transport, PanelKind::Transport, Facing::Down);
  transport_panel_body(app, ctx);
  ctx.temp.set(TRANSPORT_CONTENT_HEIGHT, end_panel());

  begin_panel("##status_panel", l.status, PanelKind::Status, Facing::Up);
  status_line_body(app);
  end_panel();

  // Hiding the keys while the pointer holds one must still end its note.
  static const std::string octave_keys = with_keys("{} / {}", {CommandId::OctaveDown, CommandId::OctaveUp});
  optional_panel(app.show_keyboard, l.keyboard, KEYBOARD_PANEL, [&] { onscreen_keyboard(app, octave_keys); },
                 [&] { release_keyboard_key(app); keyboard_hidden_strip(app); });
  optional_panel(app.show_browser, l.browser, BROWSER_PANEL, [&] { browser_panel_body(app, ctx); },
                 [&] { show_instruments_button(app); });
  optional_panel(app.show_detail, l.bottom, BOTTOM_PANEL, [&] { bottom_panel_body(app, ctx); },
                 [&] { end_roll_gestures(app, ctx); show_bottom_panel_button(app); });

  begin_panel("##central_panel", l.central, PanelKind::Central, Facing::None);
  central_panel_body(app, ctx);
  end_panel();
}

}  // namespace quivertane
