// Money as people read and type it: amounts written with a locale's grouping and
// decimal marks, and typed amounts ("KES 1,500", "1 234,50", "-12.5") read back
// into minor units. Every currency is kept in hundredths, as the books keep it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/money.hpp"

namespace tavoro::core {

inline constexpr std::size_t kMaxAmountTextBytes = 256;
inline constexpr std::string_view kUnreadableAmount = "Enter an amount like 1,500 or -1,500.50";
inline constexpr std::string_view kInvalidCurrency = "Choose a valid currency";

// Which mark a typed amount uses before its decimals. Auto decides from the
// text: where both "." and "," occur, the last one; where one of them occurs once
// and is not followed by exactly three digits, that one; otherwise neither.
enum class DecimalSeparator { Auto, Point, Comma };

// "auto", "." or ","; nothing for any other word.
std::optional<DecimalSeparator> parse_decimal_separator(std::string_view word);

struct NumberMarks {
  std::string_view group;
  std::string_view decimal;
};

// The marks a locale tag ("en-KE", "en-ZA", "en-NG") writes numbers with:
// South African English groups with a no-break space and writes a decimal comma;
// every other locale groups with "," and writes a decimal point.
NumberMarks locale_number_marks(std::string_view locale);

// Three ASCII letters, upper-cased; anything else is INVALID_INPUT kInvalidCurrency.
Result<std::string> currency_code(std::string_view text);

// "-KES 1,234.56" in en-KE, "-ZAR 1 234,56" in en-ZA: the sign, the currency code
// and a space when asked, the grouped whole part and always two decimals. The
// amount must be safe (INVALID_AMOUNT otherwise).
Result<std::string> format_amount_text(Amount amount, std::string_view currency,
                                       std::string_view locale, bool with_symbol);

// Minor units as plain text: "," between groups of three, always two decimals, a
// leading "-" when negative, no currency whatever the book's. Total: every
// 64-bit amount has its text.
std::string format_amount_text(Amount amount);

// The minor units of a typed amount: optional sign ("-", "+" or U+2212) and the
// currency's code before or after the digits, grouping by ",", ".", spaces or
// apostrophes in groups of three, and at most two decimals (more only when they
// are zeros). Unreadable text is INVALID_AMOUNT kUnreadableAmount; a value beyond
// the safe range is INVALID_AMOUNT "Amount must be a safe integer of minor units".
Result<Amount> parse_amount_text(std::string_view text, std::string_view currency,
                                 DecimalSeparator separator);

}  // namespace tavoro::core
