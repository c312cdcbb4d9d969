/*
 * Pins the exact text write_json produces and what parse_json_text accepts. Each finite double is
 * written in a short form that reads back to the same value and carries a fraction or exponent, so
 * it parses again as a float, while infinities and NaN are written as null. Later tests cover
 * integers, string escapes, sorted object keys, the number kind each literal parses to, and the
 * inputs the reader refuses by returning an empty result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mcp/json_io.h"

namespace quivertane {
namespace {

TEST(JsonWrite, FloatForms) {
  // The float-derived cases show that a widened float is written at full double precision, so 0.8f
  // becomes 0.800000011920929, not 0.8. Between the 1e15 and 1e16 cases the form changes from
  // plain digits with .0 to an exponent, and 1e-5 stays plain while 2.5e-7 takes an exponent.
  const struct { double v; const char* text; } cases[] = {
      {100.0, "100.0"},
      {static_cast<double>(0.8f), "0.800000011920929"},
      {static_cast<double>(0.35f), "0.3499999940395355"},
      {1.5, "1.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-3.25, "-3.25"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-5, "0.00001"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {2.5e-7, "2.5e-7"},
      {1.2345678901234568e17, "1.2345678901234568e17"},
      {-1e300, "-1e300"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_json(Json(c.v)), c.text) << c.text;
    // Every finite form reads back to the same value and stays a float.
    if (std::isfinite(c.v)) {
      // Without the trailing .0, the text 100 would parse as an unsigned integer (see
      // NumberKinds), and is_number_float would then fail.
      const auto back = parse_json_text(write_json(Json(c.v)));
      ASSERT_TRUE(back);
      EXPECT_TRUE(back->is_number_float()) << c.text;
      // This is exact equality with no tolerance; -0.0 compares equal to 0.0, so only the written
      // text checks the sign of zero.
      EXPECT_EQ(back->get<double>(), c.v) << c.text;
    }
  }
}

TEST(JsonWrite, IntegersStringsAndKeyOrder) {
  EXPECT_EQ(write_json(Json(std::numeric_limits<uint64_t>::max())), "18446744073709551615");
  EXPECT_EQ(write_json(Json(std::numeric_limits<int64_t>::min())), "-9223372036854775808");
  EXPECT_EQ(write_json(Json(-32601)), "-32601");
  EXPECT_EQ(write_json(Json("q\"b\\s\b\t\n\f\r\x01\x1f\x7f/\xC3\xA9\xE2\x82\xAC")),
            "\"q\\\"b\\\\s\\b\\t\\n\\f\\r\\u0001\\u001f\x7f/\xC3\xA9\xE2\x82\xAC\"");
  // A broken byte in a stored text becomes U+FFFD instead of breaking the stream.
  EXPECT_EQ(write_json(Json(std::string("a\xFF" "b"))), "\"a\xEF\xBF\xBD" "b\"");
  // Keys are written in byte order, so "B" comes before "a" whatever the initializer order.
  Json o = {{"b", 1}, {"a", Json::array({true, false, nullptr})}, {"B", Json::object()}, {"\xC3\xA9", 2.0}};
  EXPECT_EQ(write_json(o), "{\"B\":{},\"a\":[true,false,null],\"b\":1,\"\xC3\xA9\":2.0}");
  EXPECT_EQ(write_json(Json::array()), "[]");
}

// Unsigned literals up to the uint64 maximum stay unsigned, and negatives down to the int64
// minimum stay signed. One past either limit becomes a float rather than being refused. Any
// fraction or exponent makes a float, even for a whole value.
TEST(JsonRead, NumberKinds) {
  const struct { const char* text; Json::value_t kind; } cases[] = {
      {"0", Json::value_t::number_unsigned},
      {"18446744073709551615", Json::value_t::number_unsigned},
      {"18446744073709551616", Json::value_t::number_float},
      {"-1", Json::value_t::number_integer},
      {"-9223372036854775808", Json::value_t::number_integer},
      {"-9223372036854775809", Json::value_t::number_float},
      {"1.0", Json::value_t::number_float},
      {"1e0", Json::value_t::number_float},
      {"1.50", Json::value_t::number_float},
  };
  for (const auto& c : cases) {
    const auto v = parse_json_text(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->type(), c.kind) << c.text;
  }
  EXPECT_EQ(write_json(*parse_json_text("1.50")), "1.5");
}

// nested(2) is "[[]]".
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonRead, AcceptsAndRefuses) {
  // The depth limit is inclusive: exactly JSON_MAX_DEPTH levels parse, and one more fails.
  EXPECT_TRUE(parse_json_text(nested(JSON_MAX_DEPTH)));
  EXPECT_FALSE(parse_json_text(nested(JSON_MAX_DEPTH + 1)));
  EXPECT_FALSE(parse_json_text(nested(100000)));  // deep input is refused, not a crash
  std::string objects;
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  objects += "1" + std::string(128, '}');
  EXPECT_FALSE(parse_json_text(objects));
  EXPECT_TRUE(parse_json_text(" \t\r{\"a\":1}\r\n "));
  // These inputs are refused: blank input, truncation, a second value or trailing bytes, a
  // trailing comma, single quotes, a leading zero, non-ASCII bytes around the value, a comment, a
  // number too large for a double, and an unpaired surrogate escape.
  const char* refused[] = {
      "", "   ", "{", "{\"a\":1} {\"a\":1}", "{\"a\":1}x", "nul", "[1,]", "{'a':1}", "01",
      "\xC2\xA0{\"a\":1}", "{\"a\":1}\xC2\xA0", "\xEF\xBB\xBF{\"a\":1}", "/*c*/{}", "1e400",
      "\"\\ud800\"",
  };
  for (const char* text : refused) EXPECT_FALSE(parse_json_text(text)) << text;
}

}  // namespace
}  // namespace quivertane
