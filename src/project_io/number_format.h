#pragma once
// The project file's numbers: shortest round-trip digits written positionally, and a strict
// reader that accepts exactly the file's number syntax.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quivertane {

// Appends the shortest digits that read back as exactly `x`, never with an exponent;
// "-" on every negative value (also -0), "NaN", "inf" and "-inf" for the special values.
void append_f64(std::string& out, double x);
// The same for a 32-bit value: the shortest digits that read back as the same float.
void append_f32(std::string& out, float x);
std::string format_f64(double x);
std::string format_f32(float x);

// A number field: optional sign, then digits with an optional point and fraction (at least
// one digit) and an optional exponent, or inf, infinity or nan in any letter case. Nothing
// else, not even a space. Out-of-range values become the nearest value (infinity, zero).
std::optional<double> parse_f64(std::string_view s);
// The same, rounded directly to the nearest 32-bit value.
std::optional<float> parse_f32(std::string_view s);
// An optional "+" and decimal digits whose value fits in 64 bits.
std::optional<uint64_t> parse_u64(std::string_view s);
// The same within 0..255.
std::optional<uint8_t> parse_u8(std::string_view s);

}  // namespace quivertane
