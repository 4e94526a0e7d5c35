#include "db/hr/exits/dues/prorate.hpp"

#include <limits>

#include "db/payroll/payroll_money.hpp"

namespace tavoro::db {

core::Result<core::Amount> prorate_amount(core::Wide a, core::Wide b, core::Wide d) {
  if (d < 1) return std::unexpected(core::storage_error());
  // Inputs are money and counts far inside 64 bits, so 2ab + d stays inside 128.
  const core::Wide quotient = ratio_half_up(a * b, d);
  if (quotient > std::numeric_limits<std::int64_t>::max() ||
      quotient < std::numeric_limits<std::int64_t>::min()) {
    return std::unexpected(core::storage_error());
  }
  return core::safe_amount(quotient);
}

}  // namespace tavoro::db
