/*
 * Turns decimal text into scaled integers and integers back into grouped text, without floating
 * point. Reading validates the whole form first and then accumulates digits, so malformed text and
 * a value that is too large give different errors. Writing splits the magnitude by a power of ten
 * taken from the currency style, so no digit is rounded away.
 */
#include "core/money_text.hpp"

#include <limits>

#include "core/result.hpp"

namespace tavoro::core {
namespace {

constexpr std::string_view kDecimalForm = "Use a decimal string within the allowed precision.";
constexpr std::size_t kDigitGroup = 3;

bool is_money_digit(char c) {
  return c >= '0' && c <= '9';
}

// Empty text passes, so callers test for emptiness themselves.
bool all_money_digits(std::string_view text) {
  for (char c : text) {
    if (!is_money_digit(c)) return false;
  }
  return true;
}

// Appends digits to value; the 64-bit limit is checked after each step, so the
// 128-bit accumulator never overflows.
Status append_digits(Wide& value, std::string_view digits) {
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<std::int64_t>::max()) {
      return std::unexpected(unsafe_amount());
    }
  }
  return {};
}

// A comma goes in wherever the digits still to come are a multiple of three: in 1234567 that is
// before the 2 and before the 5. The first digit never gets one.
std::string grouped_digits(std::uint64_t whole) {
  std::string digits = std::to_string(whole);
  std::string out;
  out.reserve(digits.size() + digits.size() / kDigitGroup);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % kDigitGroup == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace

Result<std::int64_t> parse_decimal(std::string_view text, std::uint32_t scale,
                                   std::uint32_t max_integer_digits) {
  // Only one leading minus is removed; a second one, or a plus, then fails the digit test.
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view integer_part = text.substr(0, point);
  const std::string_view fraction_part =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  // Leading zeros count towards the digit limit. Checking lengths here also bounds the work of the
  // accumulation below.
  const bool integer_ok = !integer_part.empty() && integer_part.size() <= max_integer_digits &&
                          all_money_digits(integer_part);
  // A trailing point leaves an empty fraction; a second point is not a digit.
  const bool fraction_ok =
      point == std::string_view::npos ||
      (!fraction_part.empty() && fraction_part.size() <= scale && all_money_digits(fraction_part));
  if (!integer_ok || !fraction_ok) return std::unexpected(invalid_input(kDecimalForm));

  Wide value = 0;
  TAVORO_TRY(append_digits(value, integer_part));
  TAVORO_TRY(append_digits(value, fraction_part));
  // Missing decimals are filled with zeros to reach the scale: "1234.5" at scale 2 goes from 12345
  // to 123450. The padding can itself pass the 64-bit limit.
  for (std::size_t i = fraction_part.size(); i < scale; ++i) {
    TAVORO_TRY(append_digits(value, "0"));
  }
  const auto magnitude = static_cast<std::int64_t>(value);
  // The sign is applied last to a magnitude of at most 2^63 - 1, so negation cannot overflow and
  // the most negative 64-bit value cannot be read.
  return negative ? -magnitude : magnitude;
}

Result<Amount> parse_money_decimal(std::string_view text) {
  const std::int64_t value = TAVORO_TRY(parse_decimal(text, kMoneyScale, kMoneyIntegerDigits));
  // With 13 integer digits and two decimals the largest value is 999,999,999,999,999, inside the
  // safe range. One more digit in either constant could go beyond it.
  return safe_amount(value);
}

CurrencyStyle currency_style(std::string_view code) {
  struct KnownCurrency {
    std::string_view code;
    std::string_view symbol;
    std::uint8_t exponent;
  };
  static constexpr KnownCurrency kKnown[] = {
      {"KES", "KSh", 2}, {"NGN", "\u20a6", 2}, {"USD", "$", 2}, {"ZAR", "R", 2}};
  constexpr std::uint8_t kUnknownCurrencyExponent = 2;
  for (const KnownCurrency& known : kKnown) {
    // The match is exact, so a lower-case code counts as unknown and is shown as written.
    if (known.code == code) {
      return CurrencyStyle{std::string(code), std::string(known.symbol), known.exponent};
    }
  }
  return CurrencyStyle{std::string(code), std::string(code), kUnknownCurrencyExponent};
}

std::uint8_t currency_exponent(std::string_view code) {
  return currency_style(code).exponent;
}

Result<std::string> format_money(Amount amount, const CurrencyStyle& style, bool with_symbol) {
  // The limit keeps the power of ten below within 64 bits.
  if (style.exponent > kMaxCurrencyExponent) {
    return std::unexpected(invalid_input("Currency exponent must be at most 9"));
  }
  std::uint64_t scale = 1;
  for (std::uint8_t i = 0; i < style.exponent; ++i) scale *= 10;
  // Negating in unsigned arithmetic keeps the most negative amount defined.
  const std::uint64_t magnitude = amount < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(amount)
                                             : static_cast<std::uint64_t>(amount);
  std::string out = amount < 0 ? "-" : "";
  if (with_symbol) out += style.symbol + " ";
  out += grouped_digits(magnitude / scale);
  if (style.exponent > 0) {
    const std::string fraction = std::to_string(magnitude % scale);
    out += '.';
    // The remainder loses its leading zeros as a number, so they are restored: 5 with two decimals
    // becomes "05". It is smaller than the scale, so it never has more digits than the exponent
    // and the subtraction cannot wrap.
    out.append(style.exponent - fraction.size(), '0');
    out += fraction;
  }
  return out;
}

}  // namespace tavoro::core
