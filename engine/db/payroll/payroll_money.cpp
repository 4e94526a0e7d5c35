#include "db/payroll/payroll_money.hpp"

namespace tavoro::db {

core::Wide ratio_half_up(core::Wide numerator, core::Wide divisor) {
  // floor((2n + d) / 2d), floored by hand: C++ truncates towards zero, which
  // would round a negative half the wrong way.
  const core::Wide doubled = core::Wide{2} * numerator + divisor;
  const core::Wide twice = core::Wide{2} * divisor;
  const core::Wide quotient = doubled / twice;
  return (doubled % twice != 0 && doubled < 0) ? quotient - 1 : quotient;
}

core::Result<core::Amount> mul_div_round(core::Amount a, std::uint32_t b, std::uint32_t c) {
  if (c == 0) {
    return std::unexpected(core::invalid_input("Periods per year must be greater than zero"));
  }
  return core::safe_amount(ratio_half_up(core::Wide{a} * b, c));
}

core::Result<core::Amount> wide_ratio_round(core::Wide numerator, core::Wide divisor) {
  // Callers pass products of bounded amounts and counts; a divisor that is not
  // positive is a fault of the caller, not of the figures.
  if (divisor <= 0) return std::unexpected(core::internal_error("payroll ratio divisor"));
  return core::safe_amount(ratio_half_up(numerator, divisor));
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
