#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "widgets/anchored_text.h"
#include "widgets/fonts.h"
#include "widgets/hide_button_room.h"
#include "widgets/imgui_colors.h"
#include "widgets/imgui_points.h"
#include "widgets/paint_uncovered.h"
#include "keyboard/keyboard_layout.h"
#include "keyboard/onscreen_keyboard.h"

namespace quivertane {
namespace {

constexpr float TITLE_SIZE = 11;
constexpr float LETTER_SIZE = 12;
constexpr float SMALL_LABEL_SIZE = 10.5f;
constexpr float MIN_KEYS_HEIGHT = 60;
constexpr float AREA_RADIUS = 12;
constexpr float WHITE_KEY_RADIUS = 9;
constexpr float BLACK_KEY_RADIUS = 5;
constexpr const char* MINUS_SIGN = "\u2212";

// The keyboard's own colours carry straight opacity.
using namespace keyboard_colors;  // the palette's colours of this view

// A label item of `size` whose left edge is at `x`, centred on the row from `top` of `height`.
void row_label(float x, float top, float height, float size, ImU32 colour, const char* text) {
  ImFont* font = text_font(size);
  const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text);
  const ImVec2 pos = v2(x, top + (height - extent.y) / 2);
  ImGui::SetCursorScreenPos(pos);
  ImGui::Dummy(extent);
  ImGui::GetWindowDrawList()->AddText(font, size, pos, colour, text);
}

// A white key's fill: half a pixel in from its neighbours.
Rect white_key_fill(const KeyRect& k) { return {k.rect.min_x + 0.5f, k.rect.min_y, k.rect.max_x - 0.5f, k.rect.max_y}; }

// The right end of the body: the panel clips its body to its margins.
float body_right() { return ImGui::GetWindowDrawList()->GetClipRectMax().x; }

void paint_keys(const KeyboardLayout& layout, const Rect& area, int32_t octave, const AppState& app,
                bool veiled) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a0 = v2(area.min_x, area.min_y), a1 = v2(area.max_x, area.max_y);
  // The white keys cover the area but for the gaps between them and their rounded ends; a
  // held one is a tint over it.
  std::vector<Rect> solid_keys;
  for (const KeyRect& k : layout) {
    if (k.black || app.held_keys.contains(k.key)) continue;
    for (const Rect& r : solid_interior(white_key_fill(k), WHITE_KEY_RADIUS)) solid_keys.push_back(r);
  }
  paint_uncovered(dl, area, solid_keys, [&] { dl->AddRectFilled(a0, a1, to_u32(WHITE), AREA_RADIUS); });
  for (const KeyRect& k : layout) {
    if (k.black) continue;
    const Rect fill = white_key_fill(k);
    const ImVec2 p0 = v2(fill.min_x, fill.min_y), p1 = v2(fill.max_x, fill.max_y);
    const bool held = app.held_keys.contains(k.key);
    dl->AddRectFilled(p0, p1, held ? HELD_WHITE_FILL : to_u32(WHITE), WHITE_KEY_RADIUS,
                      ImDrawFlags_RoundCornersBottom);
    dl->AddRect(p0, p1, to_u32(BORDER), WHITE_KEY_RADIUS, ImDrawFlags_RoundCornersBottom, 1);
    const float cx = (k.rect.min_x + k.rect.max_x) / 2;
    if (const char letter = key_letter(octave, k.key)) {
      const char text[2] = {letter, 0};
      centred_text(dl, LETTER_SIZE, v2(cx, k.rect.max_y - 30), WHITE_LETTER, text);
    }
    const std::string c = c_label(k.key);
    if (!c.empty()) centred_text(dl, SMALL_LABEL_SIZE, v2(cx, k.rect.max_y - 12), to_u32(TEXT_GREY), c.c_str());
  }
  for (const KeyRect& k : layout) {
    if (!k.black) continue;
    const bool held = app.held_keys.contains(k.key);
    dl->AddRectFilled(v2(k.rect.min_x, k.rect.min_y), v2(k.rect.max_x, k.rect.max_y),
                      to_u32(held ? ACCENT : TEXT_DARK), BLACK_KEY_RADIUS, ImDrawFlags_RoundCornersBottom);
    if (const char letter = key_letter(octave, k.key)) {
      const char text[2] = {letter, 0};
      centred_text(dl, SMALL_LABEL_SIZE, v2((k.rect.min_x + k.rect.max_x) / 2, k.rect.max_y - 12),
                   to_u32(BLACK_LETTER), text);
    }
  }
  if (veiled) dl->AddRectFilled(a0, a1, VEIL, AREA_RADIUS);
}

}  // namespace

void keyboard_octave_stepper(int32_t& keyboard_octave, const char* prefix, const char* suffix, const char* id) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float top = ImGui::GetCursorScreenPos().y;
  const float height = ImGui::GetFrameHeight();
  float right = ImGui::GetCursorScreenPos().x;
  auto button_width = [&](const char* text) { return ImGui::CalcTextSize(text).x + 2 * style.FramePadding.x; };

  const float plus_w = button_width("+");
  right -= plus_w;
  ImGui::SetCursorScreenPos(v2(right, top));
  if (ImGui::Button((std::string("+") + id).c_str(), v2(plus_w, height))) keyboard_octave = octave_up(keyboard_octave);

  // Shows the value after a "+" of this frame: the label comes after that button.
  const std::string label = prefix + std::to_string(keyboard_octave) + suffix;
  const ImVec2 label_size = ImGui::CalcTextSize(label.c_str());
  right -= style.ItemSpacing.x + label_size.x;
  ImGui::SetCursorScreenPos(v2(right, top + (height - label_size.y) / 2));
  ImGui::TextUnformatted(label.c_str());

  const float minus_w = button_width(MINUS_SIGN);
  right -= style.ItemSpacing.x + minus_w;
  ImGui::SetCursorScreenPos(v2(right, top));
  if (ImGui::Button((std::string(MINUS_SIGN) + id).c_str(), v2(minus_w, height)))
    keyboard_octave = octave_down(keyboard_octave);
}

void keyboard_header(InstrumentId instrument, int32_t& keyboard_octave, std::string_view octave_keys) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float height = ImGui::GetFrameHeight();
  row_label(start.x, start.y, height, TITLE_SIZE, to_u32(TEXT_GREY), "KEYBOARD");
  const float x = ImGui::GetItemRectMax().x + style.ItemSpacing.x;
  if (instrument == AUDIO_TRACK) {
    row_label(x, start.y, height, BODY_TEXT_SIZE, to_u32(TEXT_GREY), "Select an instrument track to play");
  } else {
    const std::string name(instrument_name(instrument));
    row_label(x, start.y, height, BODY_TEXT_SIZE, to_u32(STRONG_TEXT), name.c_str());
  }
  // The panel's hide button floats over the row's right end: the stepper ends clear of it.
  ImGui::SetCursorScreenPos(v2(body_right() - HIDE_BUTTON_ROOM, start.y));
  const std::string suffix = "  (" + std::string(octave_keys) + ")";
  keyboard_octave_stepper(keyboard_octave, "Octave ", suffix.c_str());
  // The next row starts below this one, at the left edge.
  ImGui::SetCursorScreenPos(v2(start.x, start.y + height + style.ItemSpacing.y));
}

void onscreen_keyboard(AppState& app, std::string_view octave_keys) {
  const InstrumentId instrument = keyboard_instrument(app);
  keyboard_header(instrument, app.keyboard_octave, octave_keys);

  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 clip_max = ImGui::GetWindowDrawList()->GetClipRectMax();
  const float width = std::max(clip_max.x - origin.x, 1.0f);
  const float height = std::max(clip_max.y - origin.y, MIN_KEYS_HEIGHT);
  ImGui::InvisibleButton("##keys", v2(width, height));
  // Held only while the button went down on the keys and stays down.
  const bool held = ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Left);

  const Rect area = Rect::xywh(origin.x, origin.y, width, height);
  const int32_t octave = app.keyboard_octave;
  const KeyboardLayout layout = keyboard_layout(area, octave);
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  std::optional<uint8_t> pointed;
  if (held && ImGui::IsMousePosValid(&mouse)) pointed = key_at(layout, mouse.x, mouse.y);
  keyboard_pointer_step(app, pointed);

  paint_keys(layout, area, octave, app, instrument == AUDIO_TRACK);
}

}  // namespace quivertane
