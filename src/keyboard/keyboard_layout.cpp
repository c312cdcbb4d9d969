#include "keyboard/keyboard_layout.h"

#include <algorithm>
#include <string_view>

#include "model/pitch.h"

namespace quivertane {
namespace {

// The letters of the computer-key piano, from the C above the keyboard octave upwards: two rows
// laid out like piano keys, A S D F G H J K L the white keys, W E T Y U O the black keys.
constexpr std::string_view PIANO_LETTERS = "AWSEDFTGYHUJKOL";
constexpr int FIRST_LETTER_SEMITONE = 12;

bool contains_inclusive(const Rect& r, float x, float y) {
  return x >= r.min_x && x <= r.max_x && y >= r.min_y && y <= r.max_y;
}

}  // namespace

std::optional<int> note_key_semitone(Key key) {
  const int k = static_cast<int>(key) - static_cast<int>(Key::A);
  if (k < 0 || k > static_cast<int>(Key::Z) - static_cast<int>(Key::A)) return std::nullopt;
  const size_t at = PIANO_LETTERS.find(static_cast<char>('A' + k));
  if (at == std::string_view::npos) return std::nullopt;
  return FIRST_LETTER_SEMITONE + static_cast<int>(at);
}

uint8_t note_letter_key(int semitone, int32_t octave) {
  const int64_t key = int64_t{semitone} + int64_t{12} * octave;
  return static_cast<uint8_t>(std::clamp<int64_t>(key, 0, 127));
}

std::string piano_letters_text() {
  std::string text;
  for (const char letter : PIANO_LETTERS) {
    if (!text.empty()) text += ' ';
    text += letter;
  }
  return text;
}

bool is_black_key(int key) {
  switch (pitch_class(key)) {
    case 1: case 3: case 6: case 8: case 10: return true;
    default: return false;
  }
}

uint8_t lowest_shown_key(int32_t octave) {
  return static_cast<uint8_t>(std::clamp(octave, MIN_KEYBOARD_OCTAVE, MAX_KEYBOARD_OCTAVE) * 12);
}

KeyboardLayout keyboard_layout(const Rect& area, int32_t octave) {
  KeyboardLayout layout{};
  const int lo = lowest_shown_key(octave);
  const float u = area.width() / SHOWN_WHITE_KEYS;
  const float black_bottom = area.min_y + BLACK_KEY_HEIGHT * area.height();
  // Black keys fill the front of the list and white keys the back, each in rising order.
  size_t next_black = 0, next_white = SHOWN_KEY_COUNT - SHOWN_WHITE_KEYS;
  int white_index = -1;  // the white key just below the current key
  for (int key = lo; key < lo + SHOWN_KEY_COUNT; ++key) {
    if (is_black_key(key)) {
      // Centred on the right edge of the white key below it.
      const float left = area.min_x + (white_index + 1) * u - BLACK_KEY_WIDTH / 2 * u;
      layout[next_black++] = {static_cast<uint8_t>(key), true,
                              {left, area.min_y, left + BLACK_KEY_WIDTH * u, black_bottom}};
    } else {
      ++white_index;
      const float left = area.min_x + white_index * u;
      layout[next_white++] = {static_cast<uint8_t>(key), false,
                              {left, area.min_y, left + u, area.max_y}};
    }
  }
  return layout;
}

std::optional<uint8_t> key_at(const KeyboardLayout& layout, float x, float y) {
  for (const KeyRect& k : layout)
    if (contains_inclusive(k.rect, x, y)) return k.key;
  return std::nullopt;
}

char key_letter(int32_t octave, int key) {
  const int first = 12 * octave + FIRST_LETTER_SEMITONE;
  if (key < first || key >= first + static_cast<int>(PIANO_LETTERS.size())) return 0;
  return PIANO_LETTERS[key - first];
}

std::string c_label(int key) {
  if (key < 0 || key % 12 != 0) return {};
  // Appended, not "C" + a moved string: GCC 12 at -O3 takes that for an overlapping copy.
  std::string label = "C";
  label += std::to_string(key / 12 - 1);
  return label;
}

int32_t octave_up(int32_t octave) { return std::min(octave + 1, MAX_KEYBOARD_OCTAVE); }

int32_t octave_down(int32_t octave) { return octave >= 2 ? octave - 1 : 0; }

}  // namespace quivertane
