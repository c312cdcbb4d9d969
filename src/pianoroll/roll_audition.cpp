#include "edit/note_ops.h"
#include "engine/live_notes.h"
#include "keyboard/live_notes.h"
#include "pianoroll/piano_roll.h"
#include "pianoroll/roll_state.h"

namespace quivertane {

void roll_audition_step(AppState& app, std::optional<uint8_t> key) {
  if (key == app.roll_held_key) return;
  if (app.roll_held_key) live_note_off(app, *app.roll_held_key);
  app.roll_held_key = key;
  if (key) live_note_on(app, *key);
}

void end_roll_gestures(AppState& app, GuiContext& ctx) {
  roll_audition_step(app, std::nullopt);
  end_note_drag(app);
  // A press that began before must not end as a click once the roll is back.
  ctx.temp.remove(ROLL_GRID_POINTER_ID);
  ctx.temp.remove(ROLL_KEYS_POINTER_ID);
  if (auto st = ctx.temp.get<PianoRollState>(PIANO_ROLL_STATE_ID); st && st->marquee_start) {
    st->marquee_start.reset();
    ctx.temp.set(PIANO_ROLL_STATE_ID, std::move(*st));
  }
}

}  // namespace quivertane
