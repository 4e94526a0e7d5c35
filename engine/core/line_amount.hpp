// Quantities of goods and what they cost: a quantity is kept to thousandths,
// and a line's amount is worked out from the quantity in thousandths so that
// stock, purchases and receipts price the same quantity alike.
#pragma once

#include <optional>
#include <string_view>

#include "core/error.hpp"
#include "core/money.hpp"

namespace tavoro::core {

inline constexpr std::string_view kQuantityOutOfRange =
    "Enter a quantity from zero to 1,000,000,000";
inline constexpr double kMostQuantity = 1'000'000'000;

// The quantity rounded to three decimals half away from zero, as its shortest
// decimal text reads (so 2.0005 rounds up, not as the binary fraction just
// below it); none when it is not finite or too large to price.
std::optional<double> round_quantity(double quantity);

// A finite quantity from 0 to 1,000,000,000 inclusive, rounded to three
// decimals half away from zero; anything else is INVALID_INPUT
// kQuantityOutOfRange.
Result<double> parse_quantity(double quantity);

// The quantity in thousandths (rounded half away from zero) times the unit
// price, divided by 1,000 and rounded half away from zero, in 128 bits;
// INVALID_AMOUNT when the quantity is not finite or the result leaves the safe
// range.
Result<Amount> line_amount(double quantity, Amount unit_price);

}  // namespace tavoro::core
