// Money and quantities as decimal text: reading "1234.50"-style input into minor
// units (or thousandths), and writing amounts for people with grouped digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/money.hpp"

namespace tavoro::core {

inline constexpr std::uint32_t kMoneyScale = 2;
inline constexpr std::uint32_t kMoneyIntegerDigits = 13;
inline constexpr std::uint32_t kQuantityScale = 3;
inline constexpr std::uint32_t kQuantityIntegerDigits = 10;
inline constexpr std::uint8_t kMaxCurrencyExponent = 9;

// Reads "-123.45"-style text as a count of 10^-scale units: an optional leading
// "-", 1 to max_integer_digits digits, optionally "." and 1 to scale digits.
// Wrong form: INVALID_INPUT; a value beyond 64 bits: INVALID_AMOUNT.
Result<std::int64_t> parse_decimal(std::string_view text, std::uint32_t scale,
                                   std::uint32_t max_integer_digits);

// Money text in minor units: two decimal places, at most 13 integer digits.
Result<Amount> parse_money_decimal(std::string_view text);

struct CurrencyStyle {
  std::string code;
  std::string symbol;
  std::uint8_t exponent = 2;
};

// How a currency is shown by its code, from the one table the books and the
// interface share: KES as "KSh", NGN as "₦", USD as "$" and ZAR as "R", each
// in hundredths; a code the table does not know is its own symbol, in
// hundredths too.
CurrencyStyle currency_style(std::string_view code);
// The count of minor digits of that table.
std::uint8_t currency_exponent(std::string_view code);

// "-KES 1,234.56": sign, optional symbol and a space, grouped whole part and
// exactly `exponent` fraction digits. Splits exactly, never rounds.
Result<std::string> format_money(Amount amount, const CurrencyStyle& style, bool with_symbol);

}  // namespace tavoro::core
