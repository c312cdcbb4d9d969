#include "app/shortcuts.h"

#include <algorithm>
#include <array>
#include <variant>

#include "edit/command.h"
#include "chrome/transport_bar.h"
#include "edit/transport_commands.h"
#include "edit/pen.h"
#include "edit/clip_ops.h"
#include "edit/loop.h"
#include "edit/selection.h"
#include "edit/undo.h"
#include "keyboard/live_notes.h"
#include "engine/transport.h"
#include "files/audio_actions.h"
#include "files/project_actions.h"
#include "record/recording.h"

namespace quivertane {
namespace {

// What one frame's pass remembers: only the first clipboard action of a frame acts, however
// the keys arrived.
struct KeyPass {
  bool clipboard_used = false;
};

// How a row looks at one modifier.
enum class Need : uint8_t { Any, Held, NotHeld };

bool satisfied(Need need, bool held) {
  return need == Need::Any || (need == Need::Held) == held;
}

using Action = void (*)(AppState&, GuiContext&, KeyPass&, const Modifiers&);

struct KeyBinding {
  Key key;
  Need ctrl;
  Need shift;  // Alt is never looked at
  Action action;
};

void escape(AppState& app) {
  app.pen_mode = false;
  cancel_count_in(app);
}

void play_or_record(AppState& app) {
  // While counting in or recording, Space ends that instead of only pausing the transport.
  if (!std::holds_alternative<RecordIdle>(app.record)) {
    toggle_record(app);
  } else if (app.audio_output.engine) {
    toggle_playback(*app.audio_output.engine);
  }
}

void copy_once(AppState& app, GuiContext&, KeyPass& pass, const Modifiers&) {
  if (pass.clipboard_used) return;
  copy_selection(app);
  pass.clipboard_used = true;
}

void paste_once(AppState& app, GuiContext&, KeyPass& pass, const Modifiers&) {
  if (pass.clipboard_used) return;
  paste_clipboard(app);
  pass.clipboard_used = true;
}

void cut_once(AppState& app, GuiContext&, KeyPass& pass, const Modifiers&) {
  if (!pass.clipboard_used) cut_selection(app);
  pass.clipboard_used = true;
}

void all_panels(AppState& app) {
  const bool show = !(app.show_browser || app.show_detail || app.show_keyboard);
  app.show_browser = app.show_detail = app.show_keyboard = show;
}

void metronome_switch(AppState& app) { click_metronome(app.metronome); }

void octave_step(AppState& app, int32_t step) {
  app.keyboard_octave =
      std::clamp(app.keyboard_octave + step, MIN_KEYBOARD_OCTAVE, MAX_KEYBOARD_OCTAVE);
}

// Rows whose command needs nothing but the application state, or it and the context.
template <void (*F)(AppState&)>
void app_only(AppState& app, GuiContext&, KeyPass&, const Modifiers&) {
  F(app);
}
template <void (*F)(AppState&, GuiContext&)>
void with_context(AppState& app, GuiContext& ctx, KeyPass&, const Modifiers&) {
  F(app, ctx);
}

void octave_up(AppState& app) { octave_step(app, 1); }
void octave_down(AppState& app) { octave_step(app, -1); }
void switch_browser(AppState& app) { app.show_browser = !app.show_browser; }
void switch_detail(AppState& app) { app.show_detail = !app.show_detail; }
void switch_keyboard(AppState& app) { app.show_keyboard = !app.show_keyboard; }
void switch_help(AppState& app) { app.help_open = !app.help_open; }
void save_or_save_as(AppState& app, GuiContext& ctx, KeyPass&, const Modifiers& mods) {
  save_project(app, ctx, mods.shift);
}

constexpr KeyBinding KEY_TABLE[] = {
    {Key::Escape, Need::Any, Need::Any, app_only<escape>},
    {Key::Backspace, Need::Any, Need::Any, app_only<delete_selection>},
    {Key::Delete, Need::Any, Need::Any, app_only<delete_selection>},
    {Key::Space, Need::Any, Need::Any, app_only<play_or_record>},
    {Key::Home, Need::Any, Need::Any, app_only<rewind>},
    {Key::LeftBracket, Need::Any, Need::Any, app_only<trim_start_to_playhead>},
    {Key::RightBracket, Need::Any, Need::Any, app_only<trim_end_to_playhead>},
    {Key::B, Need::NotHeld, Need::Any, app_only<split_at_playhead>},
    {Key::B, Need::Held, Need::Any, app_only<switch_browser>},
    {Key::C, Need::Held, Need::Any, copy_once},
    {Key::D, Need::Held, Need::Any, app_only<duplicate_selection>},
    {Key::E, Need::Held, Need::Any, app_only<export_mixdown>},
    {Key::F, Need::Held, Need::Held, app_only<all_panels>},
    {Key::I, Need::Held, Need::Any, app_only<import_audio_dialog>},
    {Key::J, Need::Held, Need::Any, app_only<switch_detail>},
    {Key::K, Need::Held, Need::Held, app_only<switch_keyboard>},
    {Key::L, Need::Held, Need::NotHeld, with_context<toggle_loop>},
    {Key::L, Need::Held, Need::Held, with_context<loop_selected_clip>},
    {Key::M, Need::Any, Need::Any, app_only<metronome_switch>},
    {Key::O, Need::Held, Need::Any, with_context<open_project>},
    {Key::P, Need::NotHeld, Need::Any, app_only<toggle_pen>},
    {Key::R, Need::NotHeld, Need::Any, app_only<toggle_record>},
    {Key::S, Need::Held, Need::Any, save_or_save_as},
    {Key::V, Need::Held, Need::Any, paste_once},
    {Key::X, Need::NotHeld, Need::Any, app_only<octave_up>},
    {Key::X, Need::Held, Need::Any, cut_once},
    {Key::Z, Need::NotHeld, Need::Any, app_only<octave_down>},
    {Key::Z, Need::Held, Need::NotHeld, app_only<undo>},
    {Key::Z, Need::Held, Need::Held, app_only<redo>},
    {Key::F1, Need::Any, Need::Any, app_only<switch_help>},
};

const KeyBinding* find_binding(Key key, const Modifiers& mods) {
  for (const KeyBinding& b : KEY_TABLE)
    if (b.key == key && satisfied(b.ctrl, mods.command()) && satisfied(b.shift, mods.shift)) return &b;
  return nullptr;
}

}  // namespace

void handle_keys(AppState& app, GuiContext& ctx) {
  const bool typing = ctx.input.text_input_active;
  KeyPass pass;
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
    if (const KeyBinding* b = find_binding(e.key, e.mods)) b->action(app, ctx, pass, e.mods);
  }
}

}  // namespace quivertane
