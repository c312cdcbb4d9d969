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

}  // namespace quivertane
