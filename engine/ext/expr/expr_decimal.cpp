/*
 * Does arithmetic on decimals held as an integer mantissa and a count of decimal places, so that
 * 12.50 is 1250 at scale 2. The readers build that pair from text or JSON digits. Sums,
 * differences and most comparisons bring both sides to one scale first, while products add the
 * scales and quotients scale the dividend up. Overflow in scaling, adding or multiplying is passed
 * up as an empty optional, except that a comparison still finds an order.
 */
#include "ext/expr/expr_decimal.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/decimal_text.hpp"
#include "core/shortest_decimal.hpp"

namespace tavoro::ext {
namespace {

using core::Wide;

// The largest scale a value keeps: 10^38 is the largest power of ten that fits.
constexpr std::uint32_t kMaxScale = 38;

// Rewrites a mantissa for a finer scale: 125 with 2 more places is 12500.
std::optional<Wide> scaled_up(Wide mantissa, std::uint32_t places) {
  const std::optional<Wide> factor = core::power_of_ten(places);
  Wide scaled = 0;
  if (!factor || __builtin_mul_overflow(mantissa, *factor, &scaled)) return std::nullopt;
  return scaled;
}

// Expects nothing but the characters 0 to 9 and a mantissa that is not negative, since each digit
// is added. On overflow the builtins leave a wrapped value, which is dropped with the local copy.
std::optional<Wide> append_digits(Wide mantissa, std::string_view digits) {
  for (const char digit : digits) {
    if (__builtin_mul_overflow(mantissa, static_cast<Wide>(10), &mantissa) ||
        __builtin_add_overflow(mantissa, static_cast<Wide>(digit - '0'), &mantissa)) {
      return std::nullopt;
    }
  }
  return mantissa;
}

struct AlignedPair {
  Wide a = 0;
  Wide b = 0;
  std::uint32_t scale = 0;
};

// The side with the larger scale is only multiplied by 1, so at most the other side can overflow;
// compare_decimals relies on that.
std::optional<AlignedPair> aligned(const ExactDecimal& a, const ExactDecimal& b) {
  const std::uint32_t scale = std::max(a.scale, b.scale);
  const std::optional<Wide> ma = scaled_up(a.mantissa, scale - a.scale);
  const std::optional<Wide> mb = scaled_up(b.mantissa, scale - b.scale);
  if (!ma || !mb) return std::nullopt;
  return AlignedPair{*ma, *mb, scale};
}

int sign_of(Wide value) {
  return value < 0 ? -1 : value > 0 ? 1 : 0;
}

}  // namespace

std::optional<ExactDecimal> decimal_from_text(std::string_view text) {
  const core::DecimalText parts = core::split_decimal_text(text);
  if (parts.fraction.size() > kMaxScale) return std::nullopt;
  // Whole and fraction digits run on into one mantissa, and the scale keeps trailing zeros:
  // "-0012.50" gives 1250, then -1250 at scale 2.
  std::optional<Wide> mantissa = append_digits(0, parts.whole);
  if (mantissa) mantissa = append_digits(*mantissa, parts.fraction);
  if (!mantissa) return std::nullopt;
  return ExactDecimal{parts.negative ? -*mantissa : *mantissa,
                      static_cast<std::uint32_t>(parts.fraction.size())};
}

std::optional<ExactDecimal> decimal_from_json(const core::Json& number) {
  // Unsigned has to be tested first: is_number_integer is true for it as well, and a value above
  // the signed 64-bit range would be misread there.
  if (number.is_number_unsigned()) return ExactDecimal{number.get<std::uint64_t>(), 0};
  if (number.is_number_integer()) return ExactDecimal{number.get<std::int64_t>(), 0};
  if (!number.is_number_float()) return std::nullopt;
  const double value = number.get<double>();
  if (!std::isfinite(value)) return std::nullopt;
  if (value == 0) return ExactDecimal{};
  // The digits carry no point; the exponent places it. 0.125 has digits 125 and exponent -1, so
  // its scale is 3 - 1 + 1 = 3.
  const core::ShortestDecimal shortest = core::shortest_decimal(std::fabs(value));
  std::optional<Wide> mantissa = append_digits(0, shortest.digits);
  if (!mantissa) return std::nullopt;
  // value = 0.d1d2...dk x 10^(exponent + 1)
  const int scale = static_cast<int>(shortest.digits.size()) - 1 - shortest.exponent;
  if (scale > static_cast<int>(kMaxScale)) return std::nullopt;
  // A negative scale stands for zeros the digits leave out: 1500.0 comes as 15 with exponent 3, so
  // scale -2, and becomes 1500 at scale 0.
  if (scale < 0) {
    mantissa = scaled_up(*mantissa, static_cast<std::uint32_t>(-scale));
    if (!mantissa) return std::nullopt;
  }
  const Wide signed_mantissa = value < 0 ? -*mantissa : *mantissa;
  return ExactDecimal{signed_mantissa, static_cast<std::uint32_t>(std::max(scale, 0))};
}

std::optional<ExactDecimal> add_decimals(const ExactDecimal& a, const ExactDecimal& b) {
  const std::optional<AlignedPair> pair = aligned(a, b);
  Wide sum = 0;
  if (!pair || __builtin_add_overflow(pair->a, pair->b, &sum)) return std::nullopt;
  return ExactDecimal{sum, pair->scale};
}

std::optional<ExactDecimal> subtract_decimals(const ExactDecimal& a, const ExactDecimal& b) {
  const std::optional<AlignedPair> pair = aligned(a, b);
  Wide difference = 0;
  if (!pair || __builtin_sub_overflow(pair->a, pair->b, &difference)) return std::nullopt;
  return ExactDecimal{difference, pair->scale};
}

std::optional<ExactDecimal> multiply_decimals(const ExactDecimal& a, const ExactDecimal& b) {
  Wide product = 0;
  // The untrimmed product is tried first so that the scales add up as given: 1000.00 x 0.125 is
  // 100000 x 125 at scale 5, printed as 125.00000.
  if (a.scale + b.scale <= kMaxScale && !__builtin_mul_overflow(a.mantissa, b.mantissa, &product)) {
    return ExactDecimal{product, a.scale + b.scale};
  }
  // Trailing zeros (12.50 x 2.00) cost digits without changing the value.
  const ExactDecimal x = without_trailing_zeros(a);
  const ExactDecimal y = without_trailing_zeros(b);
  if (x.scale + y.scale > kMaxScale || __builtin_mul_overflow(x.mantissa, y.mantissa, &product)) {
    return std::nullopt;
  }
  return ExactDecimal{product, x.scale + y.scale};
}

std::optional<ExactDecimal> divide_decimals(const ExactDecimal& a, const ExactDecimal& b) {
  // A zero divisor gives nothing, just as an overflow does, so the result alone cannot tell a
  // caller which it was.
  if (b.mantissa == 0) return std::nullopt;
  const ExactDecimal x = without_trailing_zeros(a);
  const ExactDecimal y = without_trailing_zeros(b);
  // x / y = (x.m x 10^shift / y.m) / 10^places with shift = places - x.scale + y.scale.
  const std::uint32_t places = std::max(kQuotientPlaces, x.scale);
  // places is at least x.scale, so the unsigned shift does not wrap. For 1 / 0.25 it is 18 - 0 + 2
  // = 20, and 10^20 / 25 is 4 x 10^18, which is 4 at scale 18.
  const std::optional<Wide> numerator = scaled_up(x.mantissa, places - x.scale + y.scale);
  if (!numerator) return std::nullopt;
  return ExactDecimal{*numerator / y.mantissa, places};
}

std::strong_ordering compare_decimals(const ExactDecimal& a, const ExactDecimal& b) {
  const int sa = sign_of(a.mantissa);
  const int sb = sign_of(b.mantissa);
  // Differing signs or two zeros settle the order without aligning, so below this line both sides
  // share a sign.
  if (sa != sb || sa == 0) return sa <=> sb;
  if (const std::optional<AlignedPair> pair = aligned(a, b)) return pair->a <=> pair->b;
  // One side's digits do not fit once aligned: its magnitude is the larger.
  const bool a_larger = !scaled_up(a.mantissa, std::max(a.scale, b.scale) - a.scale);
  // For two negative values the larger magnitude is the lesser value, so the answer flips with the
  // sign.
  return (a_larger == (sa > 0)) ? std::strong_ordering::greater : std::strong_ordering::less;
}

ExactDecimal without_trailing_zeros(ExactDecimal value) {
  if (value.mantissa == 0) return ExactDecimal{};
  while (value.scale > 0 && value.mantissa % 10 == 0) {
    value.mantissa /= 10;
    --value.scale;
  }
  return value;
}

std::string decimal_text(const ExactDecimal& value) {
  const bool negative = value.mantissa < 0;
  // Digits of the magnitude, least significant first; the minimum of a signed
  // 128-bit value has no positive counterpart, so digits come off the negative.
  std::string digits;
  for (Wide rest = negative ? value.mantissa : -value.mantissa; rest != 0; rest /= 10) {
    digits.push_back(static_cast<char>('0' - rest % 10));
  }
  // Pads so that one digit stands before the point: -5 at scale 3 has the digit 5, gains three
  // zeros and prints as -0.005. Zero has no digits at all and gets its 0 here.
  if (digits.size() <= value.scale) digits.append(value.scale + 1 - digits.size(), '0');
  std::string text = negative ? "-" : "";
  for (std::size_t i = digits.size(); i-- > 0;) {
    text.push_back(digits[i]);
    if (i == value.scale && i != 0) text.push_back('.');
  }
  return text;
}

}  // namespace tavoro::ext
