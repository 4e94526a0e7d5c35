// Money in whole minor units, rates in basis points, quantities in thousandths.
// Integer arithmetic only: products and quotients go through 128-bit values and
// only final results are checked against the safe range.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::core {

using Amount = std::int64_t;
using Wide = __int128;

inline constexpr Amount kMaxSafeAmount = 9'007'199'254'740'991;  // 2^53 - 1
inline constexpr std::int64_t kBasisPointsWhole = 10'000;
inline constexpr std::size_t kMaxTaxBands = 1'000;
inline constexpr std::uint32_t kMaxUnitsMilli = 1'000'000'000;  // one million units

// The value when it fits a signed 64-bit integer inside the safe range, else
// INVALID_AMOUNT "Amount must be a safe integer of minor units".
Result<Amount> safe_amount(Wide value);
Result<Amount> add_amounts(Amount a, Amount b);

// INVALID_INPUT "This input is too large. Split it into smaller parts." when
// count exceeds limit.
Status check_input_size(std::uint64_t count, std::uint64_t limit);

// numerator / denominator rounded half away from zero; a zero denominator gives
// INVALID_INPUT "Rate denominator must not be zero".
Result<Wide> rate_fraction(Wide numerator, Wide denominator);

// amount x numerator / denominator in 128 bits, half away from zero: every
// proration and split of an amount (depreciation days, budget months). A
// denominator below 1 is INVALID_INPUT "Invalid allocation denominator", a
// quotient beyond 64 bits "Amount is too large", one outside the money range
// INVALID_AMOUNT.
Result<Amount> allocate_amount(Amount amount, std::int64_t numerator, std::int64_t denominator);

// amount x rate / 10,000, half away from zero, range-checked.
Result<Amount> apply_rate_bps(Amount amount, std::int64_t rate_bps);

// The tax inside a tax-inclusive amount: amount x rate / (10,000 + rate).
Result<Amount> inclusive_tax_bps(Amount inclusive_amount, std::int64_t rate_bps);

// One band of a banded tax: up_to is the upper bound counted from zero (absent:
// unbounded), not the band's width.
struct TaxBand {
  std::optional<Amount> up_to;
  std::int32_t rate_bps = 0;
};

// Tax over bands in the given order, each band's tax rounded by itself. Bands past
// the point where the amount is used up are not checked.
Result<Amount> banded_tax(Amount amount, std::span<const TaxBand> bands);

struct Annualised {
  Amount amount = 0;
  bool annualised = false;
  bool from_alt_start = false;

  bool operator==(const Annualised&) const = default;
};

// Projects an amount earned over part of a year (start..end, dates) to a full
// year; alt_start (when later than start and not after end) replaces start.
Result<Annualised> annualise_amount(Amount amount, std::string_view end,
                                    std::optional<std::string_view> start,
                                    std::optional<std::string_view> alt_start);

// The amount for a quantity in thousandths of a unit, rounded half up.
Result<Amount> amount_for_units_milli(Amount per_unit, std::uint32_t thousandths);

// Reads one amount member of a record: a JSON integer inside the safe range.
Result<Amount> read_amount(const Json& value);

}  // namespace tavoro::core
