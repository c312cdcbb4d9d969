#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "pianoroll/roll_draw.h"
#include "pianoroll/roll_frame.h"
#include "pianoroll/roll_stamps.h"
#include "pianoroll/roll_tables.h"
#include "widgets/pixel_lines.h"

namespace quivertane {
namespace {

using namespace roll_draw;
// The roll's alphas are straight (to_u32_at_alpha): the toolkit takes them as they are.
using namespace roll_colors;  // the palette's colours of this view

constexpr float NOTE_RADIUS = 4;

// Card behind both columns. The rows and keys cover it wholly down to the lowest row drawn, so
// only the part below shows: painting just that part gives the same pixels with a fraction of
// the fill (a software renderer pays for every covered pixel).
void paint_card(ImDrawList* dl, const RollView& view) {
  const Rect& r = view.region;
  const float T = view.top();
  const int32_t drawn = std::min(view.rows(), view.top_key + 1);
  const float covered = T + ROLL_ROW_HEIGHT * static_cast<float>(std::max(drawn, 0));
  if (covered >= r.max_y) return;
  dl->PushClipRect(v2(r.min_x + ROLL_MARGIN, covered), v2(r.max_x, r.max_y), true);
  dl->AddRectFilled(v2(r.min_x + ROLL_MARGIN, T), v2(r.max_x, r.max_y), to_u32(WHITE), CARD_RADIUS);
  dl->AddRect(v2(r.min_x + ROLL_MARGIN, T), v2(r.max_x, r.max_y), to_u32(BORDER), CARD_RADIUS, 0, 1);
  dl->PopClipRect();
}

// The rows' grid part: fill, bottom line, and a drum kit's pad name or veil.
void paint_rows(ImDrawList* dl, const RollFrame& f) {
  const RollView& view = f.view;
  const float L = view.grid_left(), T = view.top(), right = view.region.max_x;
  const InstrumentId inst = f.instrument();
  const bool drums = is_drum_kit(inst);
  const int32_t rows = view.rows();
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t key = view.top_key - i;
    if (key < 0) break;
    const float y = T + ROLL_ROW_HEIGHT * static_cast<float>(i);
    dl->AddRectFilled(v2(L, y), v2(right, y + ROLL_ROW_HEIGHT), to_u32(row_fill(key, f.st.scale, f.st.root)));
    // The row's bottom line on its last pixel row: the next row's fill would cover the row below.
    pixel_row_line(dl, L, right, y + ROLL_ROW_HEIGHT - 1, to_u32(key % 12 == 0 ? C_ROW_LINE : ROW_LINE));
    if (!drums) continue;
    const std::string_view pad = pad_name(inst, key);
    if (!pad.empty()) {
      const std::string text(pad);
      const ImVec2 e = text_extent(10.5f, text.c_str());
      text_at(dl, 10.5f, v2(L + 8, y + (ROLL_ROW_HEIGHT - e.y) / 2), to_u32(TEXT_GREY), text.c_str());
    } else {
      dl->AddRectFilled(v2(L, y), v2(right, y + ROLL_ROW_HEIGHT), to_u32_at_alpha(VEIL, 6));
    }
  }
}

// Beat, bar and subdivision lines.
void paint_beat_lines(ImDrawList* dl, const RollView& view, Beat grid) {
  const Rect& r = view.region;
  const float L = view.grid_left(), T = view.top();
  const double first = std::floor(view.scroll);
  const double last = std::ceil(static_cast<double>((r.max_x - L) / view.px_per_beat) + view.scroll);
  const int64_t n = std::max<int64_t>(static_cast<int64_t>(std::llround(1.0 / grid)), 1);
  const bool subdivide = n >= 2 && grid * view.px_per_beat >= 12;
  for (double b = first; b <= last; b += 1) {
    const float x = view.x_of_beat(b);
    const bool bar = std::fmod(b, 4.0) == 0;
    pixel_column_line(dl, x, T, r.max_y, to_u32(bar ? BAR_LINE : BEAT_LINE));
    if (!subdivide) continue;
    for (int64_t i = 1; i < n; ++i) {
      const float xs = view.x_of_beat(b + static_cast<double>(i) * grid);
      pixel_column_line(dl, xs, T, r.max_y, to_u32(SUB_LINE));
    }
  }
}

// Notes, later ones on top. A flag per note marks the selection.
void paint_notes(ImDrawList* dl, const RollFrame& f) {
  const RollView& view = f.view;
  const float L = view.grid_left(), right = view.region.max_x;
  const Rgba colour = track_colour(f.app.project.tracks[f.track].color_index);
  const std::vector<Note>& ns = f.notes();
  std::vector<bool> selected(ns.size(), false);
  for (size_t i : f.selection())
    if (i < ns.size()) selected[i] = true;
  const KeyBand band = view.visible_keys();
  std::optional<SelectedNotePainter> selected_note;  // made at the first selected note
  for (size_t i = 0; i < ns.size(); ++i) {
    const Note& note = ns[i];
    if (!band.contains(note.key)) continue;
    const float x0 = view.x_of_beat(note.start), x1 = view.x_of_beat(note.start + note.length);
    if (x1 < L || x0 > right) continue;
    const float y = view.row_top(note.key);
    // The toolkit shrinks a corner radius to half the width less 1 px and drops it below
    // half a pixel: a note that narrow is a plain rectangle, drawn as one.
    const float radius = x1 - x0 < 3 ? 0 : NOTE_RADIUS;
    if (selected[i]) {
      if (!selected_note) selected_note.emplace(dl, to_u32(colour), to_u32(TEXT_DARK), NOTE_RADIUS);
      selected_note->paint(dl, v2(x0, y + 1), v2(x1, y + 14), radius);
    } else {
      const ImU32 fill = to_u32_at_alpha(colour, note_alpha(note.velocity));
      dl->AddRectFilled(v2(x0, y + 1), v2(x1, y + 14), fill, radius);
    }
  }
}

// The selection rectangle from where its drag began to the pointer.
void paint_marquee(ImDrawList* dl, Point from, Point to) {
  const ImVec2 a = v2(std::min(from.x, to.x), std::min(from.y, to.y));
  const ImVec2 b = v2(std::max(from.x, to.x), std::max(from.y, to.y));
  dl->AddRectFilled(a, b, to_u32_at_alpha(ACCENT, 35));
  dl->AddRect(a, b, to_u32(ACCENT), 0, 0, 1);
}

// The key column: held, in-scale, black and white keys, and their labels.
void paint_key_column(ImDrawList* dl, const RollFrame& f) {
  const RollView& view = f.view;
  const float L = view.grid_left(), T = view.top();
  const float kx = view.region.min_x + ROLL_MARGIN;
  const uint8_t scale = f.st.scale, root = f.st.root;
  dl->PushClipRect(v2(kx, T), v2(L, view.region.max_y), true);
  const int32_t rows = view.rows();
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t key = view.top_key - i;
    if (key < 0) break;
    const float y = T + ROLL_ROW_HEIGHT * static_cast<float>(i);
    const bool held = f.app.held_keys.contains(static_cast<uint8_t>(key));
    const bool black = is_black_key(key);
    const ImU32 fill = to_u32(key_fill(key, held, scale, root));
    if (black) {
      // White beside the black key, then the key (the same pixels as white under it).
      dl->AddRectFilled(v2(kx + ROLL_BLACK_KEY_WIDTH, y), v2(L, y + ROLL_ROW_HEIGHT), to_u32(WHITE));
      dl->AddRectFilled(v2(kx, y), v2(kx + ROLL_BLACK_KEY_WIDTH, y + ROLL_ROW_HEIGHT), fill);
    } else {
      dl->AddRectFilled(v2(kx, y), v2(L, y + ROLL_ROW_HEIGHT), fill);
      pixel_row_line(dl, kx, L, y + ROLL_ROW_HEIGHT - 1, to_u32(BORDER));
    }
    if (scale != 0) {
      const std::string label = key_label(key);
      const Rgba c = held ? LABEL_HELD_KEY : black ? LABEL_BLACK_KEY : LABEL_WHITE_KEY;
      row_text_centred(dl, 9.5f, black ? kx + ROLL_BLACK_KEY_WIDTH / 2 : L - 20, y, to_u32(c), label.c_str());
    } else if (key % 12 == 0) {
      const std::string label = key_label(key);
      row_text_centred(dl, 10, L - 15, y, to_u32(TEXT_GREY), label.c_str());
    }
  }
  dl->PopClipRect();
}

}  // namespace

void paint_roll(const RollFrame& f, std::optional<Point> pointer) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const RollView& view = f.view;
  const Rect& r = view.region;
  const float L = view.grid_left(), T = view.top();
  paint_card(dl, view);

  dl->PushClipRect(v2(L, T), v2(r.max_x, r.max_y), true);
  paint_rows(dl, f);
  paint_beat_lines(dl, view, f.app.grid);
  // After the clip's end.
  const float end_x = view.x_of_beat(f.clip_ref().length);
  if (r.max_x > end_x)
    dl->AddRectFilled(v2(std::max(end_x, L), T), v2(r.max_x, r.max_y), to_u32_at_alpha(VEIL, 12));
  paint_notes(dl, f);
  if (f.st.marquee_start && pointer) paint_marquee(dl, *f.st.marquee_start, *pointer);
  const float px = view.x_of_beat(f.app.playhead - f.clip_ref().start);
  if (L <= px && px <= r.max_x) dl->AddLine(v2(px, T), v2(px, r.max_y), to_u32(PLAYHEAD), 2);
  dl->PopClipRect();

  paint_key_column(dl, f);
}

}  // namespace quivertane
