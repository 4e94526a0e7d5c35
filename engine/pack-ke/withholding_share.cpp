#include "pack-ke/withholding_share.hpp"

#include <limits>

namespace tavoro::pack_ke {

core::Result<core::Amount> prorate_round_half_up(core::Amount a, core::Amount b, core::Amount c) {
  if (b < 0 || c < 1) return std::unexpected(core::invalid_input(kCheckWithholdingAllocation));
  // Every factor is a 64-bit value, so 2ab + c stays far inside 128 bits.
  const core::Wide two_c = core::Wide{2} * c;
  const core::Wide quotient = (core::Wide{2} * a * b + c) / two_c;
  if (quotient > std::numeric_limits<std::int64_t>::max() ||
      quotient < std::numeric_limits<std::int64_t>::min()) {
    return std::unexpected(core::storage_error());
  }
  return core::safe_amount(quotient);
}

}  // namespace tavoro::pack_ke
