// Exact decimal arithmetic for expressions. Sums, differences and products are
// exact; a quotient is cut toward zero at kQuotientPlaces places, which is far
// below any amount and still rounds to two places as the exact value would.
// Every operation gives nothing when its result does not fit 128 bits.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "core/exact_decimal.hpp"
#include "core/json.hpp"

namespace tavoro::ext {

using core::ExactDecimal;

inline constexpr std::uint32_t kQuotientPlaces = 18;

// Text of the numeric form ("-12", "0012.50"); nothing for any other text or
// one of more digits than 128 bits hold.
std::optional<ExactDecimal> decimal_from_text(std::string_view text);
// A JSON number: an integer exactly, a double as its shortest decimal digits
// (0.1 reads as one tenth, not as the binary fraction nearest it).
std::optional<ExactDecimal> decimal_from_json(const core::Json& number);

std::optional<ExactDecimal> add_decimals(const ExactDecimal& a, const ExactDecimal& b);
std::optional<ExactDecimal> subtract_decimals(const ExactDecimal& a, const ExactDecimal& b);
std::optional<ExactDecimal> multiply_decimals(const ExactDecimal& a, const ExactDecimal& b);
// The divisor must not be zero.
std::optional<ExactDecimal> divide_decimals(const ExactDecimal& a, const ExactDecimal& b);

// By value: 1.50 and 1.5 are equal.
std::strong_ordering compare_decimals(const ExactDecimal& a, const ExactDecimal& b);
// The same value with no trailing zero in its fraction.
ExactDecimal without_trailing_zeros(ExactDecimal value);
// "-12.50": the digits at the value's own scale.
std::string decimal_text(const ExactDecimal& value);

}  // namespace tavoro::ext
