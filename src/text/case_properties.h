#pragma once
// The two Unicode letter properties that decide whether a capital sigma ends a word when text
// is lower-cased (Unicode 14 data).

namespace quivertane {

// True for marks, format characters, modifiers and word-inner punctuation that lower-casing looks past.
bool is_case_ignorable(char32_t c);

// True for letters with case that are not case-ignorable.
bool is_cased(char32_t c);

}  // namespace quivertane
