// The one place payroll rounds: an amount times a count over a divisor worked
// out in 128 bits and rounded half up (towards plus infinity) to the cent, with
// the checked sums and differences every figure goes through.
#pragma once

#include <cstdint>

#include "core/error.hpp"
#include "core/money.hpp"

namespace tavoro::db {

// numerator / divisor rounded half up (towards plus infinity, for negative
// numerators too), unchecked: the divisor must be positive and the figures far
// inside 128 bits.
core::Wide ratio_half_up(core::Wide numerator, core::Wide divisor);

// a x b / c rounded half up: floor((2ab + c) / 2c). A c of 0 is INVALID_INPUT
// "Periods per year must be greater than zero"; outside the money range
// INVALID_AMOUNT.
core::Result<core::Amount> mul_div_round(core::Amount a, std::uint32_t b, std::uint32_t c);

// numerator / divisor rounded half up, for the day rates and overtime figures
// whose products pass 64 bits; a divisor that is not positive is an internal
// error.
core::Result<core::Amount> wide_ratio_round(core::Wide numerator, core::Wide divisor);

// An amount for units in thousandths: mul_div_round(amount, units, 1000).
core::Result<core::Amount> payroll_round_units(core::Amount amount, std::uint32_t units_milli);

core::Result<core::Amount> money_add(core::Amount a, core::Amount b);
core::Result<core::Amount> money_sub(core::Amount a, core::Amount b);

}  // namespace tavoro::db
