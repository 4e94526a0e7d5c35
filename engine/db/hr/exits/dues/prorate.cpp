#include "db/hr/exits/dues/prorate.hpp"

#include <limits>

namespace tavoro::db {
namespace {

// Floor division for a positive divisor: C++ truncates towards zero, which
// would round a negative half the wrong way.
core::Wide floor_div(core::Wide numerator, core::Wide divisor) {
  const core::Wide quotient = numerator / divisor;
  return (numerator % divisor != 0 && numerator < 0) ? quotient - 1 : quotient;
}

}  // namespace

core::Result<core::Amount> prorate_amount(core::Wide a, core::Wide b, core::Wide d) {
  if (d < 1) return std::unexpected(core::storage_error());
  // Inputs are money and counts far inside 64 bits, so 2ab + d stays inside 128.
  const core::Wide quotient = floor_div(core::Wide{2} * a * b + d, core::Wide{2} * d);
  if (quotient > std::numeric_limits<std::int64_t>::max() ||
      quotient < std::numeric_limits<std::int64_t>::min()) {
    return std::unexpected(core::storage_error());
  }
  return core::safe_amount(quotient);
}

core::Result<core::Amount> dues_sum(core::Amount a, core::Amount b) {
  return core::safe_amount(core::Wide{a} + b);
}

}  // namespace tavoro::db
