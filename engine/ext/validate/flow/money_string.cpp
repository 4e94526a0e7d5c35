/*
 * Decides whether a text is a plain decimal amount and turns it into a signed count of hundredths.
 * The conversion runs the syntax test first, so past that point the text holds only an optional
 * minus, digits and at most two decimals, and the digit loops need no further checks except for
 * range.
 */
#include <algorithm>
#include <limits>

#include "ext/validate/flow/flow_checks.hpp"

namespace tavoro::ext {

bool is_money_string(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const auto digits = [](std::string_view part) {
    return !part.empty() && std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(text.substr(0, point))) return false;
  if (point == std::string_view::npos) return true;
  const std::string_view fraction = text.substr(point + 1);
  return fraction.size() <= 2 && digits(fraction);
}

std::optional<std::int64_t> money_text_value(std::string_view text) {
  if (!is_money_string(text)) return std::nullopt;
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  // Counted negative so that the most negative amount fits as well.
  constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
  std::int64_t cents = 0;
  const auto add_digit = [&](char c) {
    const int digit = c - '0';
    // Division rounds toward zero, so this refuses exactly the digits that would pass the lowest
    // value: at -922337203685477580 an 8 still fits, a 9 does not.
    if (cents < (kLowest + digit) / 10) return false;
    cents = cents * 10 - digit;
    return true;
  };
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  std::string fraction =
      dot == std::string_view::npos ? std::string() : std::string(text.substr(dot + 1));
  // Pads to two digits, so "12.5" gives 1250 and "12" gives 1200.
  fraction.resize(2, '0');
  for (const char c : whole) {
    if (!add_digit(c)) return std::nullopt;
  }
  for (const char c : fraction) {
    if (!add_digit(c)) return std::nullopt;
  }
  if (negative) return cents;
  if (cents == kLowest) return std::nullopt;
  return -cents;
}

}  // namespace tavoro::ext
