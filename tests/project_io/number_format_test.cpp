/*
 * Checks the text form of numbers in project files. format_f64 and format_f32 write the shortest
 * digits that read back to the same value, always in positional form with no exponent. parse_f64
 * and parse_f32 accept only a strict decimal syntax and round out-of-range input to the nearest
 * value. parse_u64 and parse_u8 reject anything past their type's maximum.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "project_io/number_format.h"

namespace quivertane {
namespace {

TEST(NumberFormat, ShortestPositionalDigits) {
  const double inf = std::numeric_limits<double>::infinity();
  // NaN loses its sign and becomes "NaN"; -0 keeps its sign. 1e21 is written out digit by digit.
  const std::vector<std::pair<double, std::string>> f64 = {
      {100.0, "100"}, {2.5, "2.5"}, {120.5, "120.5"}, {1e21, "1000000000000000000000"},
      {-0.0, "-0"}, {0.0, "0"}, {-3.25, "-3.25"}, {0.1, "0.1"}, {1e-7, "0.0000001"},
      {std::nan(""), "NaN"}, {-std::nan(""), "NaN"}, {inf, "inf"}, {-inf, "-inf"}};
  for (const auto& [x, want] : f64) EXPECT_EQ(format_f64(x), want);
  // Shortest digits for a float, not for the float widened to a double, so 0.8f is written "0.8".
  const std::vector<std::pair<float, std::string>> f32 = {
      {0.8f, "0.8"}, {0.7f, "0.7"}, {1.0f, "1"}, {-0.0f, "-0"}, {1e-45f, "0.000000000000000000000000000000000000000000001"},
      {16777216.0f, "16777216"}, {3.4028235e38f, "340282350000000000000000000000000000000"}};
  for (const auto& [x, want] : f32) EXPECT_EQ(format_f32(x), want);
}

TEST(NumberFormat, WrittenValuesReadBackExactly) {
  // The extremes include the smallest subnormal and the largest finite double, which must survive
  // the positional form.
  const double doubles[] = {0.1, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, -2.2250738585072014e-308, 3.999};
  for (double x : doubles) EXPECT_EQ(*parse_f64(format_f64(x)), x) << x;
  const float floats[] = {0.1f, 1.0f / 3.0f, 1e-45f, 3.4028235e38f, 0.95f, -1.17549435e-38f};
  for (float x : floats) EXPECT_EQ(*parse_f32(format_f32(x)), x) << x;
  EXPECT_TRUE(std::signbit(*parse_f64(format_f64(-0.0))));
}

TEST(NumberFormat, StrictSyntax) {
  const char* numbers[] = {"1.", ".5", "+1", "-0", "1e5", "1E+05", "2.5e-3", "inf", "-Infinity", "NaN", "nAn", "007"};
  for (const char* s : numbers) EXPECT_TRUE(parse_f64(s).has_value()) << s;
  // Leading and trailing spaces, hex, a decimal comma and "nan(...)" are all rejected.
  const char* not_numbers[] = {"", ".", "+", "-", " 1", "1 ", "1e", "1e+", "0x10", "1,5", "infin", "1..2", "e5", "--1", "nan(1)"};
  for (const char* s : not_numbers) {
    EXPECT_FALSE(parse_f64(s).has_value()) << s;
    EXPECT_FALSE(parse_f32(s).has_value()) << s;
  }
  // Out of range: the nearest value.
  EXPECT_EQ(*parse_f64("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(*parse_f64("-1e400"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(*parse_f64("1e-400"), 0.0);
  EXPECT_EQ(*parse_f32("1e39"), std::numeric_limits<float>::infinity());
  // 32-bit fields round directly, not through a 64-bit value (this one rounds differently).
  EXPECT_EQ(*parse_f32("1.00000005960464477539062501"), 1.00000012f);

  // A leading plus sign is accepted for unsigned numbers, but a minus sign is not.
  EXPECT_EQ(parse_u64("+42"), 42u);
  EXPECT_EQ(parse_u64("18446744073709551615"), UINT64_MAX);
  // One past the maximum is rejected rather than wrapped.
  EXPECT_FALSE(parse_u64("18446744073709551616"));
  EXPECT_FALSE(parse_u64("-1"));
  EXPECT_FALSE(parse_u64("+"));
  EXPECT_EQ(parse_u8("255"), 255);
  EXPECT_FALSE(parse_u8("256"));
}

}  // namespace
}  // namespace quivertane
