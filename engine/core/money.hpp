// Money in whole minor units, rates in basis points, quantities in thousandths.
// Integer arithmetic only: products and quotients go through 128-bit values and
// only final results are checked against the safe range.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.hpp"

namespace tavoro::core {

using Amount = std::int64_t;
using Wide = __int128;

inline constexpr Amount kMaxSafeAmount = 9'007'199'254'740'991;  // 2^53 - 1
inline constexpr std::int64_t kBasisPointsWhole = 10'000;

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

// amount x rate / 10,000, half away from zero, range-checked.
Result<Amount> apply_rate_bps(Amount amount, std::int64_t rate_bps);

}  // namespace tavoro::core
