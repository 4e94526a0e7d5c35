// An exact decimal number: a 128-bit mantissa over a power of ten. Computed
// amounts (an expression's arithmetic, a workflow's value) are held this way
// until they are rounded to whole hundredths, so no binary fraction ever
// touches money.
#pragma once

#include <cstdint>
#include <optional>

#include "core/money.hpp"

namespace tavoro::core {

struct ExactDecimal {
  Wide mantissa = 0;
  std::uint32_t scale = 0;  // decimal places: the value is mantissa / 10^scale

  bool operator==(const ExactDecimal&) const = default;
};

// 10^exponent, or nothing when it does not fit a signed 128-bit integer (39 and
// above).
std::optional<Wide> power_of_ten(std::uint32_t exponent);

// The value at scale 2, halves rounded away from zero (0.125 gives 0.13, -0.125
// gives -0.13); nothing when the value cannot be held at that scale. Its
// mantissa is the value in hundredths.
std::optional<ExactDecimal> round_to_two_places(Wide mantissa, std::uint32_t scale);

// A computed amount in whole minor units: rounded to two places, then held to
// the money range, else INVALID_AMOUNT.
Result<Amount> minor_units_of(const ExactDecimal& value);

}  // namespace tavoro::core
