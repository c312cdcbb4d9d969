#include <algorithm>
#include <cmath>

#include "edit/note_ops.h"
#include "engine/live_notes.h"
#include "keyboard/live_notes.h"
#include "pianoroll/piano_roll.h"
#include "pianoroll/roll_editing.h"

namespace quivertane {

// Runs this frame's piano roll key commands on the clip's notes. Select all and clear rewrite
// `working` in place, while every edit works on `sel`, the selection as it stood before the loop,
// so a Ctrl+A pressed in the same frame does not widen that frame's edits. Nothing happens when
// the clip has no note list.
void run_roll_keys(AppState& app, size_t track, size_t clip, std::vector<size_t>& working, FrameInput& input) {
  if (!clip_notes(app, track, clip)) return;
  // The selection as it stood when the commands began: Ctrl+A and Esc change only what is stored.
  const std::vector<size_t> sel = working;
  const Beat grid = app.grid;
  // The list is fetched anew at each use, after earlier commands in the loop have edited the clip.
  const auto notes = [&]() -> const std::vector<Note>& { return *clip_notes(app, track, clip); };
  using enum CommandId;
  for (const CommandId k : take_roll_keys(input, !sel.empty())) {
    switch (k) {
      case SelectAllNotes:
        working.resize(notes().size());
        for (size_t i = 0; i < notes().size(); ++i) working[i] = i;
        break;
      case ClearNoteSelection: working.clear(); break;
      case QuantizeNotes: quantize_notes(app, track, clip, sel, grid); break;
      case TransposeOctaveUp:
      case TransposeOctaveDown:
      case TransposeUp:
      case TransposeDown: {
        // Octave keys step by 12 and the plain keys by 1, so Up gives +1 and OctaveDown gives -12.
        const int32_t step = k == TransposeOctaveUp ? 12 : k == TransposeOctaveDown ? -12 : k == TransposeUp ? 1 : -1;
        if (transpose_notes(app, track, clip, sel, bounded_key_step(step, sel, notes()))) {
          // Only after a transpose that reports a change, the last valid index of the selection,
          // which is the focused note, sounds at its new key.
          for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
            if (*it < notes().size()) {
              preview_note(app, track, notes()[*it].key);
              break;
            }
          }
        }
        break;
      }
      case LengthenNotes: change_note_lengths(app, track, clip, sel, grid, -INFINITY); break;
      case ShortenNotes: change_note_lengths(app, track, clip, sel, -grid, grid); break;
      case NudgeLater: shift_notes_later(app, track, clip, sel, grid); break;
      case NudgeEarlier: {
        // The earliest start among the indices that are notes; when none is, INFINITY stays and
        // nothing moves.
        Beat earliest = INFINITY;
        for (size_t i : sel)
          if (i < notes().size()) earliest = std::min(earliest, notes()[i].start);
        if (earliest == INFINITY) break;
        // A nudge never pushes a note before beat 0: with a grid of 0.25 and the earliest start at
        // 0.1, the notes move back by 0.1, and with a start at 0 they stay put.
        const Beat d = std::min(grid, std::max(earliest, 0.0));
        if (d > 0) shift_notes_earlier(app, track, clip, sel, d);
        break;
      }
      default: break;  // the window's commands, which take no key here
    }
  }
}

}  // namespace quivertane
