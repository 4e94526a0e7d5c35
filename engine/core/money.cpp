/*
 * Does the money arithmetic: rates, splits, banded tax, annualising and unit pricing, plus reading
 * amounts from JSON. Inputs are widened to 128 bits before they are multiplied, divided with an
 * explicit rounding rule, and narrowed again through safe_amount. Failures travel back as error
 * results, which TAVORO_TRY hands on to the caller. The rounding rule differs by function: rates
 * and allocations round halves away from zero, annualising rounds them towards plus infinity.
 */
#include "core/money.hpp"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/result.hpp"

namespace tavoro::core {
namespace {

constexpr std::int64_t kDaysInYear = 365;
constexpr std::int64_t kLongestPartYearDays = 364;
constexpr Wide kMilliPerUnit = 1'000;

// Floor division for a positive divisor; C++ division truncates towards zero.
Wide floor_div_wide(Wide numerator, Wide divisor) {
  // With -7 and 2 the truncated quotient is -3 with a remainder, so the result is -4; -8 and 2
  // divide exactly and stay at -4.
  const Wide q = numerator / divisor;
  return (numerator % divisor != 0 && numerator < 0) ? q - 1 : q;
}

Status check_band(const TaxBand& band, Amount previous_bound) {
  // A bound equal to the previous one passes and makes a band of zero width. Since the first
  // previous bound is 0, a negative first bound is refused.
  if (band.rate_bps < 0 || (band.up_to && *band.up_to < previous_bound)) {
    return std::unexpected(invalid_input("Tax bands must be ordered with non-negative rates"));
  }
  return {};
}

}  // namespace

Result<Amount> safe_amount(Wide value) {
  // The comparison is made in 128 bits, before the cast, so a value too wide for Amount is refused
  // rather than cut short.
  if (value < -static_cast<Wide>(kMaxSafeAmount) || value > static_cast<Wide>(kMaxSafeAmount)) {
    return std::unexpected(unsafe_amount());
  }
  return static_cast<Amount>(value);
}

Result<Amount> add_amounts(Amount a, Amount b) {
  return safe_amount(static_cast<Wide>(a) + static_cast<Wide>(b));
}

Status check_input_size(std::uint64_t count, std::uint64_t limit) {
  if (count <= limit) return {};
  return std::unexpected(invalid_input(kInputTooLarge));
}

Result<Amount> allocate_amount(Amount amount, std::int64_t numerator, std::int64_t denominator) {
  if (denominator < 1) return std::unexpected(invalid_input("Invalid allocation denominator"));
  const Wide product = Wide{amount} * numerator;
  const Wide magnitude = product < 0 ? -product : product;
  // Adding half the divisor to the magnitude rounds to nearest, and the sign is put back
  // afterwards: -5 / 2 becomes (5 + 1) / 2 = 3, then -3. For an odd divisor the halved value
  // truncates, which is harmless because no exact tie exists: 1 / 3 gives (1 + 1) / 3 = 0.
  const Wide quotient = (magnitude + denominator / 2) / denominator;
  const Wide result = product < 0 ? -quotient : quotient;
  // Tested before safe_amount so that a quotient beyond 64 bits gets its own message and code.
  if (result > std::numeric_limits<std::int64_t>::max() ||
      result < std::numeric_limits<std::int64_t>::min()) {
    return std::unexpected(invalid_input("Amount is too large"));
  }
  return safe_amount(result);
}

Result<Wide> rate_fraction(Wide numerator, Wide denominator) {
  if (denominator == 0) return std::unexpected(invalid_input("Rate denominator must not be zero"));
  using Unsigned = unsigned __int128;
  // Negating in unsigned arithmetic keeps the most negative 128-bit value defined.
  const auto magnitude = [](Wide v) {
    return v < 0 ? static_cast<Unsigned>(0) - static_cast<Unsigned>(v) : static_cast<Unsigned>(v);
  };
  const Unsigned n = magnitude(numerator);
  const Unsigned d = magnitude(denominator);
  // Doubling both sides avoids halving an odd divisor: 25 / 10 is (50 + 10) / 20 = 3.
  const Unsigned q = (2 * n + d) / (2 * d);
  const bool negative = (numerator < 0) != (denominator < 0);
  const Wide result = static_cast<Wide>(q);
  return negative ? -result : result;
}

Result<Amount> apply_rate_bps(Amount amount, std::int64_t rate_bps) {
  const Wide q = TAVORO_TRY(rate_fraction(static_cast<Wide>(amount) * rate_bps, kBasisPointsWhole));
  return safe_amount(q);
}

Result<Amount> inclusive_tax_bps(Amount inclusive_amount, std::int64_t rate_bps) {
  // A gross of 116 at 1,600 basis points gives 116 x 1,600 / 11,600 = 16. A rate of -10,000 makes
  // the divisor zero, which rate_fraction refuses.
  const Wide q = TAVORO_TRY(rate_fraction(static_cast<Wide>(inclusive_amount) * rate_bps,
                                          static_cast<Wide>(kBasisPointsWhole) + rate_bps));
  return safe_amount(q);
}

Result<Amount> banded_tax(Amount amount, std::span<const TaxBand> bands) {
  TAVORO_TRY(check_input_size(bands.size(), kMaxTaxBands));
  // Zero and negative amounts owe no tax, but the first band is still checked.
  Amount remaining = std::max<Amount>(amount, 0);
  Amount previous_bound = 0;
  Amount total = 0;
  for (const TaxBand& band : bands) {
    // The check comes before the break, so the band after the one that uses up the amount is still
    // validated.
    TAVORO_TRY(check_band(band, previous_bound));
    if (remaining <= 0) break;
    // Bounds are ordered and start at zero, so the width is never negative.
    const Amount portion = band.up_to
                               ? static_cast<Amount>(std::min<Wide>(
                                     remaining, static_cast<Wide>(*band.up_to) - previous_bound))
                               : remaining;
    const Amount band_tax = TAVORO_TRY(apply_rate_bps(portion, band.rate_bps));
    total = TAVORO_TRY(add_amounts(total, band_tax));
    remaining -= portion;
    // The next band's width is measured from this bound: after a bound of 100, a band up to 300
    // covers 200.
    if (band.up_to) previous_bound = *band.up_to;
  }
  return total;
}

Result<Annualised> annualise_amount(Amount amount, std::string_view end,
                                    std::optional<std::string_view> start,
                                    std::optional<std::string_view> alt_start) {
  Annualised result{amount, false, false};
  // The dates are compared as text, and an alternative equal to start does not replace it.
  if (start && alt_start && !text_le(*alt_start, *start) && text_le(*alt_start, end)) {
    start = alt_start;
    result.from_alt_start = true;
  }
  if (!start) return result;
  const std::int64_t days_apart = TAVORO_TRY(days_between(*start, end));
  // Both end dates count, so a start equal to the end is one day.
  const std::int64_t days = days_apart + 1;
  if (days > kLongestPartYearDays) return result;
  // An end before the start gives zero or fewer days, which is treated as one day and keeps the
  // divisor positive.
  const Wide n = std::max<std::int64_t>(days, 1);
  // amount x 365 / n with ties towards plus infinity, negative amounts included.
  result.amount = TAVORO_TRY(
      safe_amount(floor_div_wide(2 * kDaysInYear * static_cast<Wide>(amount) + n, 2 * n)));
  result.annualised = true;
  return result;
}

Result<Amount> amount_for_units_milli(Amount per_unit, std::uint32_t thousandths) {
  if (per_unit < 0) return std::unexpected(invalid_input("Enter a non-negative amount"));
  if (thousandths > kMaxUnitsMilli) {
    return std::unexpected(invalid_input("Enter at most 1,000,000 units"));
  }
  // Both factors are non-negative here, so truncation after adding half rounds up: 1,001 x 1,500
  // gives 3,004,000 / 2,000 = 1,502.
  return safe_amount((2 * static_cast<Wide>(per_unit) * thousandths + kMilliPerUnit) /
                     (2 * kMilliPerUnit));
}

Result<Amount> read_amount(const Json& value) {
  // Unsigned values are taken first because is_number_integer is true for them as well, and
  // reading a large one as signed would wrap.
  if (value.is_number_unsigned()) {
    const auto unsigned_value = value.get<std::uint64_t>();
    if (unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(invalid_input("Amount is too large for a 64-bit signed integer"));
    }
    return safe_amount(static_cast<Wide>(unsigned_value));
  }
  // A JSON number with a point or an exponent (1.0, 1e3) is a float, never an amount.
  if (value.is_number_integer()) return safe_amount(value.get<std::int64_t>());
  return std::unexpected(
      invalid_input("Amount must be a whole number of minor units (a 64-bit signed integer)"));
}

}  // namespace tavoro::core
