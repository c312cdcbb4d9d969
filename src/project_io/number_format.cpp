/*
 * Writes floats as their shortest round-trip digits in plain positional form, and reads numbers
 * under a strict syntax. append_float takes std::to_chars scientific output and rearranges its
 * digits around the exponent. parse_float checks the syntax by hand, converts with from_chars, and
 * falls back to C-locale strtod_l/strtof_l when the value is out of range. parse_u64 reads decimal
 * digits and rejects any value that would overflow.
 */
#include "project_io/number_format.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <string>

namespace quivertane {
namespace {

template <class F>
void append_float(std::string& out, F x) {
  if (std::isnan(x)) {
    out += "NaN";
    return;
  }
  if (std::isinf(x)) {
    out += x < 0 ? "-inf" : "inf";
    return;
  }
  // The shortest round-trip digits come in scientific form; lay them out positionally.
  // (Fixed notation would print large values' exact digits instead of the shortest ones.)
  char buf[64];
  // For example, 1234.5 gives "1.2345e+03": digits "12345", exponent 3, point 4, written "1234.5".
  // 0.001 gives "1e-03", point -2, written "0.001". -0.0 gives "-0e+00", written "-0".
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
  size_t i = 0;
  if (sci[0] == '-') {
    out += '-';
    i = 1;
  }
  const size_t e = sci.find('e');
  char digit_buf[32];
  size_t nd = 0;
  for (size_t k = i; k < e; ++k)
    if (sci[k] != '.') digit_buf[nd++] = sci[k];
  const std::string_view digits(digit_buf, nd);
  int exponent = 0;
  // from_chars takes no leading '+', so it is skipped, while a '-' is kept and parsed.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  const long point = long{exponent} + 1;  // digits before the decimal point
  const long n = static_cast<long>(digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else if (point >= n) {
    out += digits;
    out.append(static_cast<size_t>(point - n), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(point));
    out += '.';
    out += digits.substr(static_cast<size_t>(point));
  }
}

// ASCII letters only; lower_word must already be lowercase.
bool equals_ignoring_case(std::string_view s, std::string_view lower_word) {
  if (s.size() != lower_word.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_word[i]) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `s` (sign already removed) is digits[.digits][e[sign]digits] with a digit in the mantissa.
bool decimal_syntax(std::string_view s) {
  size_t i = 0, digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

// Created once, on first use; the "C" locale makes '.' the decimal point whatever the process
// locale is.
locale_t c_locale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

template <class F>
std::optional<F> parse_float(std::string_view s) {
  bool negative = false;
  std::string_view body = s;
  // The sign is taken off here and applied at the end, so "-0" gives -0.0 and "+1" is accepted,
  // neither of which from_chars handles itself.
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity"))
    return negative ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
  if (equals_ignoring_case(body, "nan")) return std::numeric_limits<F>::quiet_NaN();
  if (!decimal_syntax(body)) return std::nullopt;
  F value{};
  const auto r = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  // When the value is out of range, from_chars leaves value untouched, so strto* supplies the
  // rounded result: "1e400" becomes infinity as a double, and "1e-400" becomes zero or the nearest
  // tiny value.
  if (r.ec == std::errc::result_out_of_range || r.ptr != body.data() + body.size()) {
    // Overflow and underflow: the C library rounds to infinity or to the nearest tiny value.
    const std::string z(body);
    if constexpr (sizeof(F) == 4) {
      value = strtof_l(z.c_str(), nullptr, c_locale());
    } else {
      value = strtod_l(z.c_str(), nullptr, c_locale());
    }
  }
  return negative ? -value : value;
}

}  // namespace

void append_f64(std::string& out, double x) { append_float(out, x); }
void append_f32(std::string& out, float x) { append_float(out, x); }

std::string format_f64(double x) {
  std::string s;
  append_f64(s, x);
  return s;
}
std::string format_f32(float x) {
  std::string s;
  append_f32(s, x);
  return s;
}

std::optional<double> parse_f64(std::string_view s) { return parse_float<double>(s); }
std::optional<float> parse_f32(std::string_view s) { return parse_float<float>(s); }

std::optional<uint64_t> parse_u64(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (!is_digit(c)) return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // v * 10 + d overflows exactly when v > (UINT64_MAX - d) / 10. For example,
    // "18446744073709551616" reaches v = 1844674407370955161 with d = 6, which exceeds
    // 1844674407370955160, so it is rejected.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// Rejects anything parse_u64 rejects, and any value above 255.
std::optional<uint8_t> parse_u8(std::string_view s) {
  const auto v = parse_u64(s);
  if (!v || *v > 255) return std::nullopt;
  return static_cast<uint8_t>(*v);
}

}  // namespace quivertane
