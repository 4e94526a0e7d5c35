/*
 * Scales decimals to hundredths in 128-bit integers, reporting overflow as an empty result, which
 * minor_units_of turns into the same INVALID_AMOUNT sentence for its callers.
 */
#include "core/exact_decimal.hpp"

namespace tavoro::core {

std::optional<Wide> power_of_ten(std::uint32_t exponent) {
  Wide power = 1;
  for (std::uint32_t i = 0; i < exponent; ++i) {
    if (__builtin_mul_overflow(power, static_cast<Wide>(10), &power)) return std::nullopt;
  }
  return power;
}

std::optional<ExactDecimal> round_to_two_places(Wide mantissa, std::uint32_t scale) {
  constexpr std::uint32_t kTwoPlaces = 2;
  if (scale > kTwoPlaces) {
    const std::optional<Wide> divisor = power_of_ten(scale - kTwoPlaces);
    if (!divisor) return std::nullopt;
    Wide quotient = mantissa / *divisor;
    // Division truncates toward zero, so the remainder carries the mantissa's sign.
    const Wide remainder = mantissa - quotient * *divisor;
    // 2|r| >= divisor, written so that nothing is doubled: 2 x 10^38 would
    // not fit.
    const Wide magnitude = remainder < 0 ? -remainder : remainder;
    // 125 at scale 3 leaves 12 and remainder 5, and 5 >= 10 - 5 gives 13. The sign comes from the
    // mantissa because the quotient may be 0, as for -5.
    if (magnitude >= *divisor - magnitude) quotient += mantissa < 0 ? -1 : 1;
    return ExactDecimal{quotient, kTwoPlaces};
  }
  const std::optional<Wide> factor = power_of_ten(kTwoPlaces - scale);
  Wide scaled = 0;
  if (!factor || __builtin_mul_overflow(mantissa, *factor, &scaled)) return std::nullopt;
  return ExactDecimal{scaled, kTwoPlaces};
}

Result<Amount> minor_units_of(const ExactDecimal& value) {
  const std::optional<ExactDecimal> hundredths = round_to_two_places(value.mantissa, value.scale);
  if (!hundredths) return std::unexpected(invalid_amount(kUnsafeAmount));
  return safe_amount(hundredths->mantissa);
}

}  // namespace tavoro::core
