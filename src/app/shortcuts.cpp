#include "app/shortcuts.h"

#include <optional>

#include "commands/command_table.h"
#include "keyboard/live_notes.h"

namespace quivertane {

void handle_keys(AppState& app, GuiContext& ctx) {
  const bool typing = ctx.input.text_input_active;
  bool clipboard_used = false;
  for (const KeyEvent& e : ctx.input.keys) {
    const std::optional<int> semitone = note_key_semitone(e.key);
    const int code = static_cast<int>(e.key);
    if (!e.pressed) {
      // A release ends the note its press started even when the octave, the track, the
      // modifiers or the keyboard focus changed while the key was down; judged by its own
      // modifiers or skipped while typing, it would leave that note sounding for good.
      if (semitone) piano_key_up(app, code);
      continue;
    }
    if (typing || e.repeat) continue;  // typing never plays or commands; holding acts once
    if (semitone && !e.mods.command() && !e.mods.alt) {
      piano_key_down(app, code, note_letter_key(*semitone, app.keyboard_octave));
      continue;
    }
    const Command* c = command_for_key(e.key, e.mods);
    if (!c) continue;
    // Only the first clipboard action of a frame acts, however the keys arrived.
    if (!c->clipboard || !clipboard_used) c->run({app, &ctx, e.mods});
    clipboard_used = clipboard_used || c->clipboard;
  }
  // A character is made by whatever keys the layout asks for ("?" by Shift+/ on a US one).
  if (typing) return;
  for (const TextEvent& t : ctx.input.text)
    if (const Command* c = command_for_typed(t.ch); c && !t.repeat) c->run({app, &ctx});
}

}  // namespace quivertane
