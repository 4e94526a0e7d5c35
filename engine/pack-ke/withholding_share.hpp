// The share of a bill's withholding that falls due once part of the bill is
// settled. Withholding alone rounds half up (everything else in the books rounds
// half away from zero), so the cumulative share after the last settlement is
// exactly the whole and earlier roundings true themselves up.
#pragma once

#include <cstdint>

#include "core/error.hpp"
#include "core/money.hpp"

namespace tavoro::pack_ke {

inline constexpr std::string_view kCheckWithholdingAllocation = "Check the withholding allocation";

// a x b / c rounded half up, for b >= 0 and c >= 1 (else INVALID_INPUT "Check
// the withholding allocation"). A quotient past 64 bits is STORAGE_ERROR, one
// outside the safe range INVALID_AMOUNT.
core::Result<core::Amount> prorate_round_half_up(core::Amount a, core::Amount b, core::Amount c);

}  // namespace tavoro::pack_ke
