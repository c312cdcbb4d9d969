#pragma once
// UTF-8 checks for the text the program reads, and code points in and out of UTF-8.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quivertane {

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool utf8_is_valid(std::string_view s);

// The text without leading and trailing Unicode white space; `s` must be valid UTF-8.
std::string_view utf8_trim_space(std::string_view s);

// A copy with every ill-formed sequence replaced by U+FFFD (the replacement character).
std::string utf8_lossy(std::string_view s);

// The code point starting at byte `i` of well-formed UTF-8, advancing `i` past it; none when malformed.
std::optional<char32_t> next_code_point(std::string_view text, size_t& i);

// Appends one code point as UTF-8.
void append_utf8(std::string& out, char32_t c);

// The start of `text` in whole characters, up to and including the first whose advance takes
// the running sum past `width`; the whole text when the sum stays within it. It reads no
// further than it returns, so what it costs follows the width, not the text's length; for it
// to end, `advance` gives every code point a positive width. A byte that starts no
// well-formed character counts as one, U+FFFD.
template <class Advance>
std::string_view utf8_prefix_past(std::string_view text, float width, Advance advance) {
  float sum = 0;
  size_t i = 0;
  while (i < text.size() && sum <= width) {
    const size_t start = i;
    const std::optional<char32_t> c = next_code_point(text, i);
    if (!c) i = start + 1;
    sum += advance(c.value_or(U'\uFFFD'));
  }
  return text.substr(0, i);
}

}  // namespace quivertane
