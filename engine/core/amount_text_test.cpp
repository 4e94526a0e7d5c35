/*
 * Pins how whole minor units become display text and how typed text becomes minor units again,
 * with 150'000 standing for 1,500.00 in both directions. Tables feed loops that print the input of
 * a failing row. Refusals are compared as whole error values, so a test also breaks when a call
 * fails for a different reason.
 */
#include "core/amount_text.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tavoro::core {
namespace {

TEST(AmountText, WritesTheLocaleMarksAndTwoDecimals) {
  struct Case {
    Amount amount;
    const char* locale;
    bool with_symbol;
    std::string expected;
  };
  const Case cases[] = {
      {-123'456'789, "en-KE", true, "-KES 1,234,567.89"},
      {150'000, "en-KE", false, "1,500.00"},
      {5, "en-NG", false, "0.05"},
      {-123'456'789, "en-ZA", true, "-ZAR 1\u00A0234\u00A0567,89"},
      {123'456, "EN_za", false, "1\u00A0234,56"},
      {0, "fr-XX", false, "0.00"},
      {kMaxSafeAmount, "en-KE", false, "90,071,992,547,409.91"},
  };
  // Paired with cases by index: the loop runs to the size of cases, so a new row needs its
  // currency at the same position here, or the read goes past the end. The lower-case "zar"
  // belongs to the "EN_za" row.
  const char* currencies[] = {"KES", "KES", "NGN", "ZAR", "zar", "KES", "KES"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(format_amount_text(c.amount, currencies[i], c.locale, c.with_symbol), c.expected)
        << c.amount << " " << c.locale;
  }
  EXPECT_EQ(format_amount_text(1, "KE", "en-KE", false),
            std::unexpected(invalid_input(kInvalidCurrency)));
  // The last table row is the largest amount accepted; one minor unit more gives an error instead
  // of text.
  EXPECT_EQ(format_amount_text(kMaxSafeAmount + 1, "KES", "en-KE", false),
            std::unexpected(unsafe_amount()));
}

TEST(AmountText, ReadsWhatPeopleType) {
  struct Case {
    const char* text;
    DecimalSeparator separator;
    Amount expected;
  };
  const auto Auto = DecimalSeparator::Auto;
  // Under Auto the digits after a lone mark matter: "1,5" is a decimal and gives 150, while
  // "1.500" is a group of three and gives 150'000. A named separator settles it, so "12.500" with
  // Point is 12.50, or 1'250.
  const Case cases[] = {
      {"1,500", Auto, 150'000},
      {"1,500.50", Auto, 150'050},
      {"  KES 1,500 ", Auto, 150'000},
      {"kes-12.5", Auto, -1'250},
      {"-KES 12", Auto, -1'200},
      {"1500 KES", Auto, 150'000},
      {"\u2212250", Auto, -25'000},
      {"+7", Auto, 700},
      {"1.234,56", Auto, 123'456},
      {"1\u00A0234,56", Auto, 123'456},
      {"1 234 567", Auto, 123'456'700},
      {"1'234.5", Auto, 123'450},
      {"1,5", Auto, 150},
      {"1.500", Auto, 150'000},
      {"1.005", Auto, 100'500},
      {".5", Auto, 50},
      {"12.500", DecimalSeparator::Point, 1'250},
      {"12,500", DecimalSeparator::Comma, 1'250},
      {"1.234", DecimalSeparator::Comma, 123'400},
      {"0.0100", Auto, 1},
      {"90,071,992,547,409.91", Auto, kMaxSafeAmount},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_amount_text(c.text, "KES", c.separator), c.expected) << c.text;
  }
}

TEST(AmountText, RefusesTextThatIsNotOneAmount) {
  const char* unreadable_texts[] = {
      "",      "  ",  "abc",       "12abc", "1,50,0",    "1,234,5", "1.234.5",  "1.2.3",
      "12.",   ",",   "--1",       "- -1",  "KES KES 1", "USD 10",  "1  500",   "1,5 00",
      "(100)", "1e5", "1.234,5.6", "\xff",  "1_000",     "12.5",    "1,50,000",
  };
  const EngineError refusal = invalid_amount(kUnreadableAmount);
  for (const char* text : unreadable_texts) {
    // With the comma as decimal mark, the point in "12.5" could only group, and a group needs
    // three digits.
    const DecimalSeparator separator =
        std::string_view(text) == "12.5" || std::string_view(text) == "1,50,000"
            ? DecimalSeparator::Comma
            : DecimalSeparator::Auto;
    EXPECT_EQ(parse_amount_text(text, "KES", separator), std::unexpected(refusal)) << text;
  }
  EXPECT_EQ(parse_amount_text("90,071,992,547,409.92", "KES", DecimalSeparator::Auto),
            std::unexpected(unsafe_amount()));
  // Twenty nines exceed a signed 64-bit integer and give the unsafe-amount error, while the 300
  // digits below count as unreadable.
  EXPECT_EQ(parse_amount_text("99999999999999999999", "KES", DecimalSeparator::Auto),
            std::unexpected(unsafe_amount()));
  EXPECT_EQ(parse_amount_text(std::string(300, '1'), "KES", DecimalSeparator::Auto),
            std::unexpected(refusal));
  EXPECT_EQ(parse_amount_text("1", "", DecimalSeparator::Auto),
            std::unexpected(invalid_input(kInvalidCurrency)));
}

TEST(AmountText, DecimalSeparatorWords) {
  EXPECT_EQ(parse_decimal_separator("auto"), DecimalSeparator::Auto);
  EXPECT_EQ(parse_decimal_separator("."), DecimalSeparator::Point);
  EXPECT_EQ(parse_decimal_separator(","), DecimalSeparator::Comma);
  EXPECT_EQ(parse_decimal_separator("comma"), std::nullopt);
}

TEST(AmountText, WritesPlainMinorUnitsWithTwoDecimals) {
  struct Case {
    Amount amount;
    std::string_view text;
  };
  // The first group mark appears between 99'999 and 100'000. The smallest Amount has no positive
  // counterpart in its own type, so plain negation cannot give its magnitude.
  static constexpr Case kCases[] = {
      {0, "0.00"},
      {5, "0.05"},
      {-5, "-0.05"},
      {99'999, "999.99"},
      {100'000, "1,000.00"},
      {123'456, "1,234.56"},
      {100'000'000, "1,000,000.00"},
      {-123'456'789, "-1,234,567.89"},
      // Beyond the safe range it still writes the number rather than failing.
      {std::numeric_limits<Amount>::min(), "-92,233,720,368,547,758.08"},
  };
  for (const Case& c : kCases) EXPECT_EQ(format_amount_text(c.amount), c.text) << c.amount;
}

}  // namespace
}  // namespace tavoro::core
