/*
 * Pins how a typed search text is read in two ways: as a LIKE pattern that finds the text
 * literally, and as a decimal amount in minor units, which is empty when the text is no plain
 * amount.
 */
#include "db/books/money/search_text.hpp"

#include <gtest/gtest.h>

namespace tavoro::db {
namespace {

TEST(SearchText, PatternsFindTheTextLiterally) {
  EXPECT_EQ(like_pattern("rent"), "%rent%");
  // The outer percent signs are the wildcards; the typed one carries a backslash so that it
  // matches only itself.
  EXPECT_EQ(like_pattern("100%"), "%100\\%%");
  EXPECT_EQ(like_pattern("a_b\\c"), "%a\\_b\\\\c%");
}

TEST(SearchText, AmountsReadAsDecimalDigits) {
  struct Case {
    std::string_view text;
    std::optional<core::Amount> minor;
  };
  // Two decimals make the minor units, so "1234.5" is 123'450. Signs, exponents, spaces and a lone
  // separator give no amount.
  const Case cases[] = {
      {"1,234.50", 123'450},
      {"1234.5", 123'450},
      {"0", 0},
      {"007", 700},
      {"+7", 700},
      {".5", 50},
      {"5.", 500},
      {"1.005", 101},  // half a minor unit rounds away from zero
      {"1.00499", 100},
      {"2.999", 300},
      {"90,071,992,547,409", 9'007'199'254'740'900},
      {"90071992547409.00", 9'007'199'254'740'900},
      {"90071992547409.001", std::nullopt},
      {"90071992547410", std::nullopt},
      {"123456789012345678901234567890", std::nullopt},
      {"-5", std::nullopt},
      {"abc", std::nullopt},
      {"1e3", std::nullopt},
      {"1.2.3", std::nullopt},
      {".", std::nullopt},
      {",", std::nullopt},
      {"", std::nullopt},
      {"5 000", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(search_amount(c.text), c.minor) << c.text;
}

}  // namespace
}  // namespace tavoro::db
