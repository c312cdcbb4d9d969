#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace quivertane {
namespace {

TEST(Utf8PrefixPast, EndsOnTheCharacterThatPassesTheWidthAndNeverSplitsOne) {
  struct Case {
    std::string_view text;
    float width;  // every character one wide
    std::string_view prefix;
  };
  const Case cases[] = {
      {"", 5, ""},
      {"abc", 5, "abc"},                                    // fits: whole
      {"abc", 3, "abc"},                                    // ends exactly at the width
      {"abcdefgh", 3, "abcd"},                              // the fourth passes it
      {"abcdefgh", 2.5f, "abc"},
      {"\u00c6\u00c6\u00c6\u00c6", 1, "\u00c6\u00c6"},      // two bytes each
      {"\U0001D11E\U0001D11E\U0001D11E", 1, "\U0001D11E\U0001D11E"},  // four bytes each
      {"a\xff" "bc", 1, "a\xff"},                           // a stray byte is one character
      {"\xc3", 0, "\xc3"},                                  // a sequence cut off at the end too
      {"abc", -1, ""},
      {"abc", NAN, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(utf8_prefix_past(c.text, c.width, [](char32_t) { return 1.0f; }), c.prefix)
        << "width " << c.width << " of \"" << c.text << "\"";
}

TEST(Utf8PrefixPast, ReadsOnlyWhatItReturns) {
  const std::string text(1u << 20, 'x');
  size_t read = 0;
  const std::string_view p = utf8_prefix_past(text, 10, [&](char32_t) { return ++read, 1.0f; });
  EXPECT_EQ(p.size(), 11u);
  EXPECT_EQ(read, 11u);
}

}  // namespace
}  // namespace quivertane
