#pragma once
// The piano on the keyboard: the computer-key letters and the octave range they share with the
// on-screen piano, and that piano's geometry: which four octaves it shows, where each key lies,
// which letters and octave names it carries, and which key a pointer position falls on.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/gui_context.h"
#include "platform/rect.h"

namespace quivertane {

inline constexpr int SHOWN_KEY_COUNT = 49;    // C to C over four octaves
inline constexpr int SHOWN_WHITE_KEYS = 29;
inline constexpr int32_t MIN_KEYBOARD_OCTAVE = 0;
inline constexpr int32_t MAX_KEYBOARD_OCTAVE = 6;
inline constexpr float BLACK_KEY_WIDTH = 0.62f;   // of a white key's width
inline constexpr float BLACK_KEY_HEIGHT = 0.62f;  // of the keyboard's height

// One shown key and its rectangle.
struct KeyRect {
  uint8_t key = 0;
  bool black = false;
  Rect rect;
};

// Every shown key, black keys first (they lie on top), each colour in rising order.
using KeyboardLayout = std::array<KeyRect, SHOWN_KEY_COUNT>;

// The semitone offset of a note letter (A 12, W 13, ... L 26); none for any other key.
std::optional<int> note_key_semitone(Key key);

// The MIDI key a note letter plays: its offset + 12 x `octave`, clamped to 0..127.
uint8_t note_letter_key(int semitone, int32_t octave);

// True for the keys of the five sharps of an octave.
bool is_black_key(int key);
// The lowest shown key for an octave setting: always a C, at most 72.
uint8_t lowest_shown_key(int32_t octave);
// The key rectangles over `area` for an octave setting.
KeyboardLayout keyboard_layout(const Rect& area, int32_t octave);
// The key under (x, y): a black key before a white one, edges included, the lower key on a
// shared edge; none outside every key.
std::optional<uint8_t> key_at(const KeyboardLayout& layout, float x, float y);
// The piano's letters in the order they play, lowest first, a space between two: the help's row.
std::string piano_letters_text();

// The computer-key letter that plays `key` at this octave, or 0 for a key without one.
char key_letter(int32_t octave, int key);
// The octave name a C carries ("C-1" for key 0, "C4" for key 60); empty for other keys.
std::string c_label(int key);
// The octave after the stepper's "+": one higher, at most 6.
int32_t octave_up(int32_t octave);
// The octave after the stepper's minus: one lower, at least 0.
int32_t octave_down(int32_t octave);

}  // namespace quivertane
