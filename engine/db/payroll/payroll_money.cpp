#include "db/payroll/payroll_money.hpp"

namespace tavoro::db {
namespace {

// Floor division for a positive divisor: C++ truncates towards zero, which
// would round a negative half the wrong way.
core::Wide floor_div(core::Wide numerator, core::Wide divisor) {
  const core::Wide quotient = numerator / divisor;
  return (numerator % divisor != 0 && numerator < 0) ? quotient - 1 : quotient;
}

}  // namespace

core::Result<core::Amount> mul_div_round(core::Amount a, std::uint32_t b, std::uint32_t c) {
  if (c == 0) {
    return std::unexpected(core::invalid_input("Periods per year must be greater than zero"));
  }
  const core::Wide doubled = core::Wide{2} * a * b;
  return core::safe_amount(floor_div(doubled + c, core::Wide{2} * c));
}

core::Result<core::Amount> wide_ratio_round(core::Wide numerator, core::Wide divisor) {
  // Callers pass products of bounded amounts and counts; a divisor that is not
  // positive is a fault of the caller, not of the figures.
  if (divisor <= 0) return std::unexpected(core::internal_error("payroll ratio divisor"));
  return core::safe_amount(floor_div(core::Wide{2} * numerator + divisor, core::Wide{2} * divisor));
}

core::Result<core::Amount> payroll_round_units(core::Amount amount, std::uint32_t units_milli) {
  return mul_div_round(amount, units_milli, 1000);
}

core::Result<core::Amount> money_add(core::Amount a, core::Amount b) {
  return core::safe_amount(static_cast<core::Wide>(a) + b);
}

core::Result<core::Amount> money_sub(core::Amount a, core::Amount b) {
  return core::safe_amount(static_cast<core::Wide>(a) - b);
}

}  // namespace tavoro::db
