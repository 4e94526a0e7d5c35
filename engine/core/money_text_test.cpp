/*
 * Covers decimal text in both directions: which forms are accepted, how the scale fills in missing
 * decimals, and how amounts are grouped and signed. Wrong form and excess size are expected to
 * give different errors.
 */
#include "core/money_text.hpp"

#include <gtest/gtest.h>

namespace tavoro::core {
namespace {

const EngineError kBadForm{"INVALID_INPUT", "Use a decimal string within the allowed precision."};

TEST(MoneyText, ParsesMoneyDecimals) {
  struct Case {
    std::string_view text;
    Amount expected;
  };
  // "-0" reads as plain zero, and the last two rows fill all 13 integer digits, the second of them
  // with leading zeros.
  const Case cases[] = {{"1234.5", 123450},
                        {"-0.05", -5},
                        {"0", 0},
                        {"-0", 0},
                        {"7.00", 700},
                        {"9999999999999.99", 999'999'999'999'999},
                        {"0000000000001", 100}};
  for (const auto& c : cases) EXPECT_EQ(*parse_money_decimal(c.text), c.expected) << c.text;
}

TEST(MoneyText, RefusesMoneyTextOfTheWrongForm) {
  // Spaces, separators, exponents and a bare point are refused rather than tidied up. The last
  // entry is a full-width digit, which is several bytes in UTF-8 and none of them an ASCII digit.
  for (std::string_view text : {"", "-", "1.234", "1,000", "+1", "12.", ".5", "-.5", "1.2.3",
                                "10000000000000", "1 ", " 1", "--1", "1e3", "１"}) {
    EXPECT_EQ(parse_money_decimal(text).error(), kBadForm) << text;
  }
}

TEST(MoneyText, DecimalsOfOtherScales) {
  EXPECT_EQ(*parse_decimal("1.5", 3, 10), 1500);
  EXPECT_EQ(*parse_decimal("1234567890.123", 3, 10), 1'234'567'890'123);
  EXPECT_EQ(parse_decimal("12345678901", 3, 10).error(), kBadForm);
  // At scale 0 no fraction is allowed, so "4.2" below fails on form.
  EXPECT_EQ(*parse_decimal("42", 0, 19), 42);
  EXPECT_EQ(parse_decimal("4.2", 0, 19).error(), kBadForm);
  // Beyond 64 bits is an amount failure, not a form failure.
  EXPECT_EQ(*parse_decimal("9223372036854775807", 0, 19), INT64_MAX);
  EXPECT_EQ(*parse_decimal("-9223372036854775807", 0, 19), -INT64_MAX);
  EXPECT_EQ(parse_decimal("9223372036854775808", 0, 19).error(), unsafe_amount());
  // The 17 digits fit by themselves; the second padding zero takes the value past the 64-bit
  // limit.
  EXPECT_EQ(parse_decimal("92233720368547759", 2, 19).error(), unsafe_amount());
}

TEST(MoneyText, FormatsWithGroupsAndExactFraction) {
  const CurrencyStyle kes{"KES", "KES", 2};
  struct Case {
    Amount amount;
    std::uint8_t exponent;
    bool with_symbol;
    std::string_view expected;
  };
  // The minus stands before the symbol, and exponent 0 drops the point. The smallest 64-bit value
  // has no positive counterpart, so its row guards the unsigned negation.
  const Case cases[] = {
      {-123456, 2, true, "-KES 1,234.56"},
      {5, 2, false, "0.05"},
      {-1, 2, false, "-0.01"},
      {0, 2, false, "0.00"},
      {1, 3, false, "0.001"},
      {123456789, 0, false, "123,456,789"},
      {1000000, 0, true, "KES 1,000,000"},
      {100000, 2, false, "1,000.00"},
      {kMaxSafeAmount, 9, false, "9,007,199.254740991"},
      {INT64_MIN, 0, false, "-9,223,372,036,854,775,808"},
  };
  for (const auto& c : cases) {
    CurrencyStyle style = kes;
    style.exponent = c.exponent;
    EXPECT_EQ(*format_money(c.amount, style, c.with_symbol), c.expected) << c.amount;
  }
  EXPECT_EQ(format_money(1, CurrencyStyle{"X", "X", 10}, false).error(),
            (EngineError{"INVALID_INPUT", "Currency exponent must be at most 9"}));
}

}  // namespace
}  // namespace tavoro::core
