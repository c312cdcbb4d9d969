#pragma once
// What a frame and a command see of the GUI toolkit besides drawing: the typed temporary
// storage, the repaint handle, and this frame's input as the runner collected it.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/cursor.h"
#include "platform/repaint.h"
#include "platform/widget_store.h"

namespace quivertane {

// Keys by what they mean, independent of the window library's codes.
enum class Key : uint16_t {
  Unknown = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Space, Escape, Enter, Tab, Backspace, Delete, Insert,
  Left, Right, Up, Down, Home, End, PageUp, PageDown,
  Minus, Equals, LeftBracket, RightBracket, Comma, Period, Slash, Semicolon, Apostrophe,
  Backslash, GraveAccent,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

// Modifier keys held when a key event happened. `command` is Ctrl on this platform.
struct Modifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  bool command() const { return ctrl; }
  bool operator==(const Modifiers&) const = default;
};

// One key going down (possibly an automatic repeat) or up.
struct KeyEvent {
  Key key = Key::Unknown;
  bool pressed = false;  // false: released
  bool repeat = false;   // an automatic repeat of a held key
  Modifiers mods;
  bool operator==(const KeyEvent&) const = default;
};

// A character typed, as the keyboard layout makes it: Shift+/ gives "?" on a US layout.
struct TextEvent {
  char32_t ch = 0;
  bool repeat = false;  // typed by an automatic repeat of its key
  bool operator==(const TextEvent&) const = default;
};

// A file dropped on the window; the path is absent when only contents were given.
struct DroppedFile {
  std::optional<std::filesystem::path> path;
};

// This frame's input beyond what the toolkit keeps itself (it keeps only key states).
struct FrameInput {
  std::vector<KeyEvent> keys;         // in the order they happened since the last frame
  std::vector<TextEvent> text;        // characters typed since the last frame, in order
  std::vector<DroppedFile> dropped;   // files dropped since the last frame, in order
  bool text_input_active = false;     // a text field is being edited: shortcuts stay off

  // Takes the first press of `key` that `match` accepts out of `keys`, so that readers
  // later in the frame no longer see it; false when there is none.
  template <class Match>
  bool take_press(Key key, Match match) {
    for (auto it = keys.begin(); it != keys.end(); ++it) {
      if (it->pressed && it->key == key && match(it->mods)) {
        keys.erase(it);
        return true;
      }
    }
    return false;
  }
  // Whether a press of `key` is still in this frame's input.
  bool has_press(Key key) const {
    for (const KeyEvent& e : keys)
      if (e.pressed && e.key == key) return true;
    return false;
  }
};

struct GuiContext {
  WidgetStore temp;          // per-widget temporary storage under fixed ids
  RepaintHandlePtr repaint;  // thread-safe; cloned into the MIDI callback and the MCP thread
  FrameInput input;          // replaced by the runner before every frame
  // The cursor asked for this frame, last request winning; none leaves the toolkit's own
  // (text fields, window edges). Cleared by the runner before every frame.
  std::optional<CursorKind> cursor;
  // What the runner clears the window to before drawing, straight RGBA 0..1: the application's
  // background, which the runner below the palette cannot name.
  std::array<float, 4> background{0, 0, 0, 1};
};

inline void set_cursor(GuiContext& ctx, CursorKind kind) { ctx.cursor = kind; }

}  // namespace quivertane
