#include "text/unicode_lower.h"

#include <locale.h>
#include <wctype.h>

#include "text/utf8.h"
#include "text/case_properties.h"

namespace quivertane {

namespace {

// Whether the capital sigma between byte `before` and byte `after` ends a word, and so lowers
// to the final form: a cased letter before it and none after it, case-ignorable marks skipped.
bool sigma_ends_word(std::string_view text, size_t before, size_t after) {
  bool cased_before = false;
  for (size_t j = before; j > 0;) {
    size_t k = j - 1;
    while (k > 0 && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) --k;
    size_t at = k;
    const auto c = next_code_point(text, at);
    if (!c || !is_case_ignorable(*c)) {
      cased_before = c && is_cased(*c);
      break;
    }
    j = k;
  }
  if (!cased_before) return false;
  for (size_t i = after; i < text.size();) {
    const auto c = next_code_point(text, i);
    if (!c || !is_case_ignorable(*c)) return !(c && is_cased(*c));
  }
  return true;
}

}  // namespace

std::string unicode_lower(std::string_view text) {
  // The C.UTF-8 locale carries the whole Unicode case table; the process locale stays untouched.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t from = i;
    const auto c = next_code_point(text, i);
    if (!c) {  // not reachable for parsed JSON text; kept byte for byte
      out.push_back(text[from]);
      i = from + 1;
      continue;
    }
    if (*c == 0x130) {  // capital I with dot: the one letter whose lower case is two characters
      out.append("i\xCC\x87");
    } else if (*c == 0x3A3) {  // capital sigma: the one letter whose lower case depends on its place
      out.append(sigma_ends_word(text, from, i) ? "\xCF\x82" : "\xCF\x83");
    } else if (*c < 0x80) {
      out.push_back(static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c + 32 : *c));
    } else {
      append_utf8(out, utf8 ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(*c), utf8)) : *c);
    }
  }
  return out;
}

}  // namespace quivertane
