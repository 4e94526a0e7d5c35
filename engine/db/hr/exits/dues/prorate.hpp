// The one rounding of the final dues and their overtime: a share of an amount
// worked out in 128 bits and rounded half up, so that every figure on the
// leaver's statement can be redone by hand from the rates it prints.
#pragma once

#include "core/error.hpp"
#include "core/money.hpp"

namespace tavoro::db {

// floor((2ab + d) / 2d): a x b / d rounded half up (towards plus infinity, for
// negative products too). A d below 1, or a quotient past 64 bits, is
// STORAGE_ERROR; one outside the safe range INVALID_AMOUNT.
core::Result<core::Amount> prorate_amount(core::Wide a, core::Wide b, core::Wide d);

// A sum kept inside the safe range, else INVALID_AMOUNT.
core::Result<core::Amount> dues_sum(core::Amount a, core::Amount b);

}  // namespace tavoro::db
