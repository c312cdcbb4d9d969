#pragma once
// One frame of the piano roll on the selected MIDI clip, and the parts that piano_roll_panel
// runs on it in order: the pointer editing on the grid (roll_pointer.cpp), the painting
// (roll_paint_ui.cpp), and the velocity badges with their popup (velocity_popup_ui.cpp).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "edit/clip_ops.h"
#include "edit/note_ops.h"
#include "pianoroll/roll_geometry.h"
#include "pianoroll/roll_state.h"
#include "platform/gui_context.h"
#include "state/app_state.h"

namespace quivertane {

struct RollFrame {
  AppState& app;
  GuiContext& ctx;
  size_t track, clip;
  PianoRollState st;
  NoteHoverState hover;
  RollView view;
  bool alt = false, shift = false, ctrl = false;

  // The clip's note selection, the focused note last: AppState's own list, which the frame
  // edits in place (the focus follows it at the frame's end).
  std::vector<size_t>& selection() const { return app.selected_notes; }
  const std::vector<Note>& notes() const { return *clip_notes(app, track, clip); }
  const Clip& clip_ref() const { return *clip_at(app.project, track, clip); }
  InstrumentId instrument() const { return app.project.tracks[track].instrument; }
};

// The grid's pointer events of the frame, at the pointer's position: a drag begins (press
// origin), goes on, a primary click (the second of a double click too), a secondary click.
void roll_drag_start(RollFrame& r, Point p);
void roll_dragged(RollFrame& r, Point p);
void roll_click(RollFrame& r, Point p, bool double_click);
void roll_secondary_click(RollFrame& r, Point p);

// Paints the roll after the frame's edits: the card, the rows with their pad names, the beat
// lines, the veil after the clip's end, the notes, the selection rectangle, the playhead and
// the key column.
void paint_roll(const RollFrame& r, std::optional<Point> pointer);

// The velocity badge under the pointer (a widget over it, submitted before the grid's so that
// it takes the pointer) among the selection's, the hovered note's and the popup's; whether it
// was clicked.
struct BadgeHit {
  std::optional<size_t> note;
  bool clicked = false;
};
BadgeHit velocity_badge_widget(RollFrame& r, std::optional<Point> pointer, std::optional<size_t> hovered);

// The badges of the selected, hovered and popup notes, a badge click's opening or closing of
// the popup, and the open popup with its velocity field.
void badges_and_popup(RollFrame& r, const BadgeHit& badge, std::optional<Point> pointer);

}  // namespace quivertane
