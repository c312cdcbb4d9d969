#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "widgets/category_icons.h"
#include "widgets/fonts.h"
#include "widgets/imgui_colors.h"
#include "widgets/pixel_lines.h"
#include "edit/clip_ops.h"
#include "edit/note_ops.h"
#include "engine/live_notes.h"
#include "pointer/pointer_widget.h"
#include "keyboard/live_notes.h"
#include "pianoroll/piano_roll.h"
#include "pianoroll/roll_editing.h"
#include "pianoroll/roll_header.h"
#include "pianoroll/roll_stamps.h"
#include "pianoroll/roll_tables.h"

namespace quivertane {
namespace {

constexpr const char* EMPTY_ROLL_TEXT =
    "Select a MIDI clip to edit its notes - or double-click an empty lane to create one";
constexpr const char* CUT_REFUSED = "Ctrl+click inside a note, away from its edges, to cut it.";
constexpr float CARD_RADIUS = 14;
constexpr float NOTE_RADIUS = 4;
constexpr float WHEEL_STEP = 50;     // px of scroll per wheel notch
constexpr float WHEEL_ZOOM = 200;    // px of Ctrl+wheel scroll per factor e of zoom
constexpr int32_t POPUP_FALLBACK_VELOCITY = 102;

ImVec2 v2(float x, float y) { return ImVec2(x, y); }
// The roll's alphas are straight: the toolkit's packed colour takes them as they are.
ImU32 col(Rgba c, uint8_t alpha = 255) { return IM_COL32(c.r, c.g, c.b, alpha); }
using namespace roll_colors;  // the palette's colours of this view


void text_at(ImDrawList* dl, float size, ImVec2 pos, ImU32 colour, const char* text) {
  dl->AddText(text_font(size), size, pos, colour, text);
}
ImVec2 text_extent(float size, const char* text) { return text_font(size)->CalcTextSizeA(size, FLT_MAX, 0, text); }
// Text centred on x and on the row from `y` of 15 px.
void row_text_centred(ImDrawList* dl, float size, float cx, float y, ImU32 colour, const char* text) {
  const ImVec2 e = text_extent(size, text);
  text_at(dl, size, v2(cx - e.x / 2, y + (ROLL_ROW_HEIGHT - e.y) / 2), colour, text);
}

std::optional<Point> pointer() {
  const ImVec2 m = ImGui::GetIO().MousePos;
  if (!ImGui::IsMousePosValid(&m)) return std::nullopt;
  return Point{m.x, m.y};
}

void empty_roll() {
  // 8 px of space: a spacer item would add the item spacing to them.
  const ImVec2 top = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(v2(top.x, top.y + 8));
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImVec2 body_max = ImGui::GetWindowDrawList()->GetClipRectMax();
  const ImVec2 q = v2(std::max(body_max.x, p.x + 1), std::max(body_max.y, p.y + 1));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(p, q, col(WHITE), CARD_RADIUS);
  dl->AddRect(p, q, col(BORDER), CARD_RADIUS, 0, 1);
  const ImVec2 e = text_extent(BODY_TEXT_SIZE, EMPTY_ROLL_TEXT);
  text_at(dl, BODY_TEXT_SIZE, v2((p.x + q.x - e.x) / 2, (p.y + q.y - e.y) / 2), col(TEXT_GREY), EMPTY_ROLL_TEXT);
  ImGui::Dummy(v2(q.x - p.x, q.y - p.y));
}

// What one frame of the roll works on.
struct Roll {
  AppState& app;
  GuiContext& ctx;
  size_t track, clip;
  PianoRollState st;
  NoteHoverState hover;
  RollView view;
  bool alt, shift, ctrl;

  const std::vector<Note>& notes() const { return *clip_notes(app, track, clip); }
  const Clip& clip_ref() const { return *clip_at(app.project, track, clip); }
  InstrumentId instrument() const { return app.project.tracks[track].instrument; }
  bool has_instrument() const { return instrument() != AUDIO_TRACK; }
  void preview_on(uint8_t key) {
    if (has_instrument() && app.audio_output.engine)
      preview_note_on(app.audio_output.engine, track, instrument(), key, app.project.sample_rate);
  }

  void drag_start(Point p);
  void dragged(Point p);
  void click(Point p, bool double_click);
  void secondary_click(Point p);
  void paint();
  void badges_and_popup(std::optional<size_t> badge_hit, bool badge_clicked);
};

void Roll::drag_start(Point p) {
  const std::vector<Note>& n = notes();
  if (const auto hit = hit_note(n, view, p.x, p.y)) {
    const Note note = n[*hit];
    pick_note(st.working_selection, *hit, shift);
    switch (note_zone(view.x_of_beat(note.start), view.x_of_beat(note.start + note.length), p.x)) {
      case NoteZone::End: begin_note_drag(app, NoteEndDrag{track, clip, *hit}, GestureUndo::Now); break;
      case NoteZone::Start:
        begin_note_drag(app, NoteStartDrag{track, clip, *hit, note.start + note.length}, GestureUndo::Now);
        break;
      case NoteZone::Body: {
        const auto key_offset = static_cast<int32_t>(
            std::clamp<int64_t>(int64_t{view.key_at_y(p.y)} - note.key, INT32_MIN, INT32_MAX));
        const NoteMoveDrag d{track, clip, *hit, key_offset, view.beat_at_x(p.x) - note.start};
        begin_note_drag(app, d, GestureUndo::Now);
        break;
      }
    }
    preview_on(note.key);
    return;
  }
  if (app.pen_mode) {
    const uint8_t key = static_cast<uint8_t>(std::clamp(view.key_at_y(p.y), 0, 127));
    const Beat start = std::max(snap_down(view.beat_at_x(p.x), app.grid, alt), 0.0);
    const auto index = add_note(app, track, clip, {start, app.grid, NEW_NOTE_VELOCITY, key});
    if (!index) return;
    st.working_selection = {*index};
    begin_note_drag(app, NoteEndDrag{track, clip, *index}, GestureUndo::Taken);
    preview_on(key);
    return;
  }
  st.marquee_start = p;
  st.marquee_base = shift ? st.working_selection : std::vector<size_t>{};
  if (!shift) st.working_selection.clear();
}

void Roll::dragged(Point p) {
  if (st.marquee_start) {
    st.working_selection = marquee_selection(st.marquee_base, notes(), view, *st.marquee_start, p);
    return;
  }
  if (!note_drag_current(app, track, clip)) return;
  const Beat minimum = resize_minimum(app.grid, alt);
  if (const NoteMoveDrag* d = open_gesture<NoteMoveDrag>(app); d && d->note_index < notes().size()) {
    const size_t g = d->note_index;
    const std::vector<size_t> moving = gesture_set(st.working_selection, g);
    const Beat b = snap_nearest(view.beat_at_x(p.x) - d->grab_offset, app.grid, alt);
    const int32_t k = static_cast<int32_t>(std::clamp<int64_t>(int64_t{view.key_at_y(p.y)} - d->key_offset, INT32_MIN, INT32_MAX));
    const NoteMove m = note_move(notes(), moving, g, b, k);
    move_notes(app, track, clip, moving, m.dt, m.dk);
    if (m.dk != 0) preview_note(app, track, notes()[g].key);
  } else if (const NoteEndDrag* e = open_gesture<NoteEndDrag>(app); e && e->note_index < notes().size()) {
    const size_t g = e->note_index;
    const Beat b = snap_nearest(view.beat_at_x(p.x), app.grid, alt);
    const Beat length = std::max(b - notes()[g].start, minimum);
    resize_note_ends(app, track, clip, gesture_set(st.working_selection, g), g, length, minimum);
    app.pen_length = length;
  } else if (const NoteStartDrag* s = open_gesture<NoteStartDrag>(app); s && s->note_index < notes().size()) {
    const Beat b = snap_nearest(view.beat_at_x(p.x), app.grid, alt);
    const auto [start, length] = resized_start(b, s->note_end, minimum);
    set_note_span(app, track, clip, s->note_index, start, length);
  }
}

void Roll::click(Point p, bool double_click) {
  if (const auto hit = hit_note(notes(), view, p.x, p.y)) {
    if (ctrl) {
      st.working_selection = {*hit};
      const Beat b = snap_nearest(view.beat_at_x(p.x), app.grid, alt);
      if (!split_note_at(app, track, clip, *hit, b)) app.status = CUT_REFUSED;
    } else if (shift) {
      toggle_note(st.working_selection, *hit);
    } else {
      st.working_selection = {*hit};
      preview_note(app, track, notes()[*hit].key);
    }
    return;
  }
  if (app.pen_mode || double_click) {
    const uint8_t key = static_cast<uint8_t>(std::clamp(view.key_at_y(p.y), 0, 127));
    const Beat start = std::max(snap_down(view.beat_at_x(p.x), app.grid, alt), 0.0);
    if (const auto index = add_note(app, track, clip, {start, app.pen_length, NEW_NOTE_VELOCITY, key})) {
      st.working_selection = {*index};
      preview_on(key);
    }
    return;
  }
  if (!shift) st.working_selection.clear();
}

void Roll::secondary_click(Point p) {
  const auto hit = hit_note(notes(), view, p.x, p.y);
  if (!hit) return;
  const bool selected =
      std::find(st.working_selection.begin(), st.working_selection.end(), *hit) != st.working_selection.end();
  delete_notes(app, track, clip, selected ? st.working_selection : std::vector<size_t>{*hit});
  st.working_selection.clear();
}

void Roll::paint() {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Rect& r = view.region;
  const float L = view.grid_left(), T = view.top();
  const int32_t rows = view.rows();
  const uint8_t scale = st.scale, root = st.root;
  const InstrumentId inst = instrument();
  const bool drums = is_drum_kit(inst);
  const Rgba track_colour = TRACK_COLORS[app.project.tracks[track].color_index & 7];

  // Card behind both columns. The rows and keys cover it wholly down to the lowest row
  // drawn, so only the part below shows: painting just that part gives the same pixels
  // with a fraction of the fill (a software renderer pays for every covered pixel).
  const int32_t drawn = std::min(rows, view.top_key + 1);
  const float covered = T + ROLL_ROW_HEIGHT * static_cast<float>(std::max(drawn, 0));
  if (covered < r.max_y) {
    dl->PushClipRect(v2(r.min_x + ROLL_MARGIN, covered), v2(r.max_x, r.max_y), true);
    dl->AddRectFilled(v2(r.min_x + ROLL_MARGIN, T), v2(r.max_x, r.max_y), col(WHITE), CARD_RADIUS);
    dl->AddRect(v2(r.min_x + ROLL_MARGIN, T), v2(r.max_x, r.max_y), col(BORDER), CARD_RADIUS, 0, 1);
    dl->PopClipRect();
  }

  // Rows: grid part.
  dl->PushClipRect(v2(L, T), v2(r.max_x, r.max_y), true);
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t key = view.top_key - i;
    if (key < 0) break;
    const float y = T + ROLL_ROW_HEIGHT * static_cast<float>(i);
    dl->AddRectFilled(v2(L, y), v2(r.max_x, y + ROLL_ROW_HEIGHT), col(row_fill(key, scale, root)));
    // The row's bottom line on its last pixel row: the next row's fill would cover the row below.
    pixel_row_line(dl, L, r.max_x, y + ROLL_ROW_HEIGHT - 1, col(key % 12 == 0 ? C_ROW_LINE : ROW_LINE));
    if (drums) {
      const std::string_view pad = pad_name(inst, key);
      if (!pad.empty()) {
        const std::string text(pad);
        const ImVec2 e = text_extent(10.5f, text.c_str());
        text_at(dl, 10.5f, v2(L + 8, y + (ROLL_ROW_HEIGHT - e.y) / 2), col(TEXT_GREY), text.c_str());
      } else {
        dl->AddRectFilled(v2(L, y), v2(r.max_x, y + ROLL_ROW_HEIGHT), col(VEIL, 6));
      }
    }
  }

  // Beat, bar and subdivision lines.
  const double first = std::floor(view.scroll);
  const double last = std::ceil(static_cast<double>((r.max_x - L) / view.px_per_beat) + view.scroll);
  const Beat grid = app.grid;
  const int64_t n = std::max<int64_t>(static_cast<int64_t>(std::llround(1.0 / grid)), 1);
  const bool subdivide = n >= 2 && grid * view.px_per_beat >= 12;
  for (double b = first; b <= last; b += 1) {
    const float x = view.x_of_beat(b);
    const bool bar = std::fmod(b, 4.0) == 0;
    pixel_column_line(dl, x, T, r.max_y, col(bar ? BAR_LINE : BEAT_LINE));
    if (subdivide) {
      for (int64_t i = 1; i < n; ++i) {
        const float xs = view.x_of_beat(b + static_cast<double>(i) * grid);
        pixel_column_line(dl, xs, T, r.max_y, col(SUB_LINE));
      }
    }
  }

  // After the clip's end.
  const float end_x = view.x_of_beat(clip_ref().length);
  if (r.max_x > end_x) dl->AddRectFilled(v2(std::max(end_x, L), T), v2(r.max_x, r.max_y), col(VEIL, 12));

  // Notes, later ones on top. A flag per note marks the selection.
  const std::vector<Note>& ns = notes();
  std::vector<bool> selected(ns.size(), false);
  for (size_t i : st.working_selection)
    if (i < ns.size()) selected[i] = true;
  const KeyBand band = view.visible_keys();
  std::optional<SelectedNotePainter> selected_note;  // made at the first selected note
  for (size_t i = 0; i < ns.size(); ++i) {
    const Note& note = ns[i];
    if (!band.contains(note.key)) continue;
    const float x0 = view.x_of_beat(note.start), x1 = view.x_of_beat(note.start + note.length);
    if (x1 < L || x0 > r.max_x) continue;
    const float y = view.row_top(note.key);
    // The toolkit shrinks a corner radius to half the width less 1 px and drops it below
    // half a pixel: a note that narrow is a plain rectangle, drawn as one.
    const float radius = x1 - x0 < 3 ? 0 : NOTE_RADIUS;
    if (selected[i]) {
      if (!selected_note) selected_note.emplace(dl, col(track_colour), col(TEXT_DARK), NOTE_RADIUS);
      selected_note->paint(dl, v2(x0, y + 1), v2(x1, y + 14), radius);
    } else {
      dl->AddRectFilled(v2(x0, y + 1), v2(x1, y + 14), col(track_colour, note_alpha(note.velocity)), radius);
    }
  }

  // Selection rectangle.
  if (st.marquee_start) {
    if (const auto p = pointer()) {
      const ImVec2 a = v2(std::min(st.marquee_start->x, p->x), std::min(st.marquee_start->y, p->y));
      const ImVec2 b = v2(std::max(st.marquee_start->x, p->x), std::max(st.marquee_start->y, p->y));
      dl->AddRectFilled(a, b, col(ACCENT, 35));
      dl->AddRect(a, b, col(ACCENT), 0, 0, 1);
    }
  }

  // Playhead.
  const float px = view.x_of_beat(app.playhead - clip_ref().start);
  if (L <= px && px <= r.max_x) dl->AddLine(v2(px, T), v2(px, r.max_y), col(PLAYHEAD), 2);
  dl->PopClipRect();

  // Key column.
  const float kx = r.min_x + ROLL_MARGIN;
  dl->PushClipRect(v2(kx, T), v2(L, r.max_y), true);
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t key = view.top_key - i;
    if (key < 0) break;
    const float y = T + ROLL_ROW_HEIGHT * static_cast<float>(i);
    const bool held = app.held_keys.contains(static_cast<uint8_t>(key));
    const bool black = is_black_key(key);
    const ImU32 fill = col(key_fill(key, held, scale, root));
    if (black) {
      // White beside the black key, then the key (the same pixels as white under it).
      dl->AddRectFilled(v2(kx + ROLL_BLACK_KEY_WIDTH, y), v2(L, y + ROLL_ROW_HEIGHT), col(WHITE));
      dl->AddRectFilled(v2(kx, y), v2(kx + ROLL_BLACK_KEY_WIDTH, y + ROLL_ROW_HEIGHT), fill);
    } else {
      dl->AddRectFilled(v2(kx, y), v2(L, y + ROLL_ROW_HEIGHT), fill);
      pixel_row_line(dl, kx, L, y + ROLL_ROW_HEIGHT - 1, col(BORDER));
    }
    if (scale != 0) {
      const std::string label = key_label(key);
      const Rgba c = held ? WHITE : black ? Rgba{180, 180, 185} : Rgba{90, 90, 95};
      row_text_centred(dl, 9.5f, black ? kx + ROLL_BLACK_KEY_WIDTH / 2 : L - 20, y, col(c), label.c_str());
    } else if (key % 12 == 0) {
      const std::string label = key_label(key);
      row_text_centred(dl, 10, L - 15, y, col(TEXT_GREY), label.c_str());
    }
  }
  dl->PopClipRect();
}

void velocity_field(int32_t& value) {
  ImFont* font = text_font(10.5f);
  ImGui::PushFont(font);
  ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(TEXT_GREY));
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Velocity");
  ImGui::PopStyleColor();
  ImGui::PopFont();
  ImGui::SameLine();
  ImGui::SetNextItemWidth(60);
  ImGui::DragInt("##velocity", &value, 1.0f, 1, 127, "%d", ImGuiSliderFlags_AlwaysClamp);
}

void Roll::badges_and_popup(std::optional<size_t> badge_hit, bool badge_clicked) {
  if (badge_clicked && badge_hit) {
    if (hover.popup_note == badge_hit) {
      hover.popup_note.reset();
    } else {
      hover.popup_note = badge_hit;
      hover.popup_mark = mark_project(app);
    }
  }
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const std::vector<Note>& ns = notes();
  const Rgba track_colour = TRACK_COLORS[app.project.tracks[track].color_index & 7];
  std::optional<Rect> popup_badge;
  ImFont* letter_font = text_font(BADGE_LETTER_SIZE);
  const std::optional<size_t> hovered = hover.hover_active ? std::optional<size_t>(hover.hover_note) : std::nullopt;
  const std::vector<size_t> listed = badge_notes(st.working_selection, hovered, hover.popup_note);
  std::optional<BadgePainter> closed;  // made at the first closed badge
  const KeyBand band = view.visible_keys();
  dl->PushClipRect(v2(view.grid_left(), view.top()), v2(view.region.max_x, view.region.max_y), true);
  for (size_t i : listed) {
    if (i >= ns.size() || !band.contains(ns[i].key)) continue;
    const std::optional<Rect> sq = badge_square(ns[i], view);
    if (!sq) continue;
    const ImVec2 a = v2(sq->min_x, sq->min_y), b = v2(sq->max_x, sq->max_y);
    if (hover.popup_note == i) {
      popup_badge = sq;
      paint_badge_shapes(dl, a, b, 0, {col(track_colour), 0, col(track_colour), col(WHITE)}, letter_font);
    } else {
      if (!closed)
        closed.emplace(dl, BadgeColours{col(WHITE), col(track_colour, 90), col(track_colour), col(TEXT_DARK)},
                       letter_font);
      closed->paint(dl, a, b, BADGE_SIDE * std::clamp(ns[i].velocity, 0.0f, 1.0f));
    }
  }
  dl->PopClipRect();
  if (badge_hit && badge_hit != hover.popup_note && *badge_hit < ns.size())
    ImGui::SetTooltip("Velocity: %d/127 - click to edit", shown_velocity(ns[*badge_hit].velocity));

  const ImGuiIO& io = ImGui::GetIO();
  if (hover.popup_note && popup_badge) {
    const size_t note = *hover.popup_note;
    const bool is_note = note < ns.size();
    int32_t value = is_note ? shown_velocity(ns[note].velocity) : POPUP_FALLBACK_VELOCITY;
    const int32_t before = value;
    ImGui::SetNextWindowPos(v2(popup_badge->max_x + 4, popup_badge->min_y));
    ImGui::Begin(VELOCITY_POPUP_WINDOW, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove);
    velocity_field(value);
    const ImVec2 wp = ImGui::GetWindowPos(), ws = ImGui::GetWindowSize();
    ImGui::End();
    if (value != before && is_note) {
      set_note_velocities(app, ctx, track, clip, note, gesture_set(st.working_selection, note),
                          static_cast<float>(value) / 127.0f);
    }
    const bool pressed = io.MouseClicked[0] || io.MouseClicked[1] || io.MouseClicked[2];
    if (popup_closes(ctx.input.has_press(Key::Escape), pressed, pointer(), Rect{wp.x, wp.y, wp.x + ws.x, wp.y + ws.y},
                     *popup_badge))
      hover.popup_note.reset();
  }
}

}  // namespace

void piano_roll_panel(AppState& app, GuiContext& ctx) {
  PianoRollState st = ctx.temp.get_or(PIANO_ROLL_STATE_ID, PianoRollState{});
  const Clip* shown = app.selection.has_clip ? clip_at(app.project, app.selection.track, app.selection.clip) : nullptr;
  if (!shown || !shown->is_midi()) {
    end_roll_gestures(app, ctx);
    empty_roll();
    return;
  }
  Roll roll{app, ctx, app.selection.track, app.selection.clip, std::move(st),
            ctx.temp.get_or(NOTE_HOVER_STATE_ID, NoteHoverState{}), {}, false, false, false};
  // A project changed since the drag began or the roll's last frame (undo, a deletion, an
  // assistant's edit, this frame's keys) ends a note drag untouched and closes the popup:
  // their indices may now name other notes.
  note_drag_current(app, roll.track, roll.clip);
  if (roll.hover.popup_note && project_replaced_since(app, roll.hover.popup_mark)) roll.hover.popup_note.reset();

  roll.st.working_selection = working_selection(app.selected_notes, app.focused_note, roll.notes().size());
  piano_roll_header(shown->name, roll.st.scale, roll.st.root, app.keyboard_octave);

  // The rest of the body: the panel clips its body to its margins. The roll starts on a whole
  // pixel, so its rows, keys and notes have crisp edges.
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  const ImVec2 origin = v2(std::ceil(cursor.x), std::ceil(cursor.y));
  const ImVec2 body_max = ImGui::GetWindowDrawList()->GetClipRectMax();
  const Rect region{origin.x, origin.y, std::max(body_max.x, origin.x + ROLL_MARGIN + KEY_COLUMN_WIDTH + 1),
                    std::max(body_max.y, origin.y + 1)};
  ctx.temp.set(PIANO_ROLL_RECT_ID, region);
  // The roll takes the rest of the body in the panel's layout; its widgets only sense.
  ImGui::Dummy(v2(region.width(), region.height()));
  roll.view = {region, app.roll_scroll, app.roll_px_per_beat, app.roll_top_key};
  const ImGuiIO& io = ImGui::GetIO();
  roll.alt = io.KeyAlt;
  roll.shift = io.KeyShift;
  roll.ctrl = io.KeyCtrl;

  // Widgets from the top down: the toolkit gives the pointer to the first one submitted. Only
  // the badge under the pointer needs one; the others are painted.
  const std::optional<Point> ptr = pointer();
  const std::optional<size_t> hovered_before = hovered_note(roll.notes(), roll.view, ptr, roll.hover);
  std::optional<size_t> badge_hit;
  bool badge_clicked = false;
  if (ptr && roll.view.grid().contains(ptr->x, ptr->y)) {
    // Badges paint in index order: the highest index under the pointer is the one on top.
    const KeyBand band = roll.view.visible_keys();
    const auto consider = [&](size_t i) {
      if (i >= roll.notes().size() || !band.contains(roll.notes()[i].key)) return;
      const std::optional<Rect> sq = badge_square(roll.notes()[i], roll.view);
      if (sq && sq->contains(ptr->x, ptr->y) && (!badge_hit || i > *badge_hit)) badge_hit = i;
    };
    for (size_t i : roll.st.working_selection) consider(i);
    if (hovered_before) consider(*hovered_before);
    if (roll.hover.popup_note) consider(*roll.hover.popup_note);
  }
  if (badge_hit) {
    const Rect sq = *badge_square(roll.notes()[*badge_hit], roll.view);
    ImGui::PushID("vel_badge");
    ImGui::PushID(static_cast<int>(*badge_hit));
    ImGui::SetCursorScreenPos(v2(sq.min_x, sq.min_y));
    badge_clicked = ImGui::InvisibleButton("##badge", v2(sq.width(), sq.height()));
    if (ImGui::IsItemHovered() && GImGui->HoveredId == ImGui::GetItemID()) {
      set_cursor(ctx, CursorKind::PointingHand);
    } else {
      badge_hit.reset();
    }
    ImGui::PopID();
    ImGui::PopID();
  }
  const PointerEvents grid = pointer_widget(ctx, ROLL_GRID_POINTER_ID, "pianoroll.grid", roll.view.grid());
  const PointerEvents keys = pointer_widget(ctx, ROLL_KEYS_POINTER_ID, "pianoroll.keys", roll.view.key_column());

  // Scroll and zoom while the grid holds the pointer, then the top key.
  if (grid.hovered) {
    float wheel_y = io.MouseWheel * WHEEL_STEP, wheel_x = io.MouseWheelH * WHEEL_STEP;
    if (io.KeyShift && wheel_x == 0) std::swap(wheel_x, wheel_y);
    const float zoom = io.KeyCtrl ? std::exp(wheel_y / WHEEL_ZOOM) : 1.0f;
    const RollScroll s = roll_scroll_zoom({app.roll_scroll, app.roll_px_per_beat, app.roll_top_key}, zoom,
                                          ptr ? std::optional<float>(ptr->x) : std::nullopt, roll.view.grid_left(),
                                          io.KeyCtrl ? 0 : wheel_x, io.KeyCtrl ? 0 : wheel_y);
    app.roll_scroll = s.scroll;
    app.roll_px_per_beat = s.px_per_beat;
    app.roll_top_key = s.top_key;
  }
  app.roll_top_key = clamp_top_key(app.roll_top_key, roll.view.rows());
  roll.view = {region, app.roll_scroll, app.roll_px_per_beat, app.roll_top_key};

  // Pointer editing on the grid.
  if (grid.drag_started && grid.press_origin) roll.drag_start(*grid.press_origin);
  if (grid.dragged && grid.pos) roll.dragged(*grid.pos);
  if (grid.drag_stopped) {
    roll.st.marquee_start.reset();
    end_note_drag(app);
  }
  if (grid.hovered || grid.dragged) {
    if (const auto cursor = grid_cursor(roll.notes(), roll.view, ptr, drag_mode(app.gesture), app.pen_mode))
      set_cursor(ctx, *cursor);
  }
  if (grid.clicked && grid.pos) roll.click(*grid.pos, grid.double_clicked);
  if (grid.secondary_clicked && grid.pos) roll.secondary_click(*grid.pos);

  // Key column: audition while a button is held on it.
  std::optional<uint8_t> audition;
  if (keys.held && keys.pos) audition = static_cast<uint8_t>(std::clamp(roll.view.key_at_y(keys.pos->y), 0, 127));
  roll_audition_step(app, audition);

  // Keyboard, while the pointer is over the roll in this panel and no field takes the keys.
  const ImVec2 clip_min = ImGui::GetWindowDrawList()->GetClipRectMin();
  const ImVec2 clip_max = ImGui::GetWindowDrawList()->GetClipRectMax();
  const Rect over{std::max(region.min_x + ROLL_MARGIN, clip_min.x), std::max(region.min_y, clip_min.y),
                  std::min(region.max_x, clip_max.x), std::min(region.max_y, clip_max.y)};
  const bool typing = ctx.input.text_input_active || io.WantTextInput;
  if (ptr && over.contains(ptr->x, ptr->y) && ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
      !typing)
    run_roll_keys(app, roll.track, roll.clip, roll.st.working_selection, ctx.input);

  roll.paint();

  // Hover record after the edits, then the badges and the popup.
  std::optional<size_t> hovered = hovered_note(roll.notes(), roll.view, ptr, roll.hover);
  if (badge_hit) hovered = badge_hit;
  roll.hover.hover_active = hovered.has_value();
  roll.hover.hover_note = hovered.value_or(0);
  // The roll's own edits of this frame (a right-click, a key) close the popup too.
  if (roll.hover.popup_note && project_replaced_since(app, roll.hover.popup_mark)) roll.hover.popup_note.reset();
  roll.badges_and_popup(badge_hit, badge_clicked);
  // The popup's own velocity gesture is its project from here on.
  roll.hover.popup_mark = mark_project(app);
  ctx.temp.set(NOTE_HOVER_STATE_ID, roll.hover);
  if (roll.st.working_selection.empty()) {
    app.focused_note.reset();
    app.selected_notes.clear();
  } else {
    app.focused_note = roll.st.working_selection.back();
    app.selected_notes = roll.st.working_selection;
  }
  ctx.temp.set(PIANO_ROLL_STATE_ID, std::move(roll.st));
}

}  // namespace quivertane
