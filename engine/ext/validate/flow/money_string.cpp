#include <limits>

#include "ext/validate/flow/flow_checks.hpp"

namespace tavoro::ext {
namespace {

bool ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool is_money_string(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  std::size_t whole = 0;
  while (whole < text.size() && ascii_digit(text[whole])) ++whole;
  if (whole == 0) return false;
  const std::string_view rest = text.substr(whole);
  if (rest.empty()) return true;
  if (rest.front() != '.' || rest.size() < 2 || rest.size() > 3) return false;
  return ascii_digit(rest[1]) && (rest.size() == 2 || ascii_digit(rest[2]));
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
    if (cents < (kLowest + digit) / 10) return false;
    cents = cents * 10 - digit;
    return true;
  };
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  std::string fraction =
      dot == std::string_view::npos ? std::string() : std::string(text.substr(dot + 1));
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
