// What a claim is checked against: the employment dates, the rate (given, or
// the country pack's default for the class), the warnings a claimant may go
// past with a note, and the estimate of its pay the approvals layer matches
// policies against.
#include <string>

#include "core/result.hpp"
#include "db/hr/overtime/overtime_claims.hpp"
#include "db/hr_links/effective_pack.hpp"
#include "db/hr_links/holidays.hpp"
#include "db/payroll/hr_feed/hr_sources.hpp"

namespace tavoro::db {
namespace {

// Rates are in ten-thousandths of the ordinary hourly rate: 10,000 is 1x, 15,000 is time and a
// half and 50,000 is 5x.
constexpr std::uint32_t kLowestRateBps = 10'000;
constexpr std::uint32_t kHighestRateBps = 50'000;

std::uint32_t pack_rate_of(const pack_ke::OvertimeRates& rates, OvertimeClass overtime_class) {
  switch (overtime_class) {
    case OvertimeClass::RestDay:
      return rates.rest_day;
    case OvertimeClass::Holiday:
      return rates.holiday;
    case OvertimeClass::Weekday:
      break;
  }
  return rates.weekday;
}

// The class word as the warning writes it: "rest day" for rest_day.
std::string class_in_words(OvertimeClass overtime_class) {
  std::string words(overtime_class_word(overtime_class));
  for (char& letter : words) {
    if (letter == '_') letter = ' ';
  }
  return words;
}

// A date can be both a holiday and a rest day, and then fits either of those classes. Weekday is
// the strict one: it fits when the date is neither. On the Kenyan book 2024-01-01 does not fit
// weekday, as it is a holiday.
core::Result<bool> class_fits_date(BooksContext& books, const HrEmployee& employee,
                                   OvertimeClass overtime_class, std::string_view date) {
  const bool holiday = TAVORO_TRY(is_holiday(books, date));
  const bool rest = TAVORO_TRY(is_rest_day(employee.rest_days, date));
  switch (overtime_class) {
    case OvertimeClass::RestDay:
      return rest;
    case OvertimeClass::Holiday:
      return holiday;
    case OvertimeClass::Weekday:
      break;
  }
  return !holiday && !rest;
}

// 0 when the pack has no default for the class.
core::Result<std::uint32_t> pack_default_rate(BooksContext& books, OvertimeClass overtime_class) {
  const pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack(books));
  return pack_rate_of(pack.overtime_bps, overtime_class);
}

}  // namespace

// Both limits are allowed values: 10,000 and 50,000 pass, 9,999 is refused. A given 0 is refused
// as out of range and is not taken to mean "use the default". The pack is read only when no rate
// was given.
core::Result<std::uint32_t> resolve_overtime_rate(BooksContext& books, OvertimeClass overtime_class,
                                                  std::optional<std::uint32_t> given) {
  if (given) {
    if (*given < kLowestRateBps || *given > kHighestRateBps) {
      return std::unexpected(core::invalid_input("Enter an overtime rate between 1x and 5x"));
    }
    return *given;
  }
  const std::uint32_t rate = TAVORO_TRY(pack_default_rate(books, overtime_class));
  if (rate == 0) {
    return std::unexpected(
        core::invalid_input("Enter the overtime rate; this country pack has no default"));
  }
  return rate;
}

// Gathers warnings and refuses nothing itself; an error comes back only when a lookup fails. The
// submission decides what a warning means for the claim.
core::Result<std::vector<HrWarning>> check_overtime_claim(BooksContext& books,
                                                          const HrEmployee& employee,
                                                          const OvertimeInput& input) {
  std::vector<HrWarning> warnings;
  // An employee whose eligibility was never set counts as not eligible.
  if (!employee.input.overtime_eligible.value_or(false)) {
    warnings.push_back(overridable_warning("overtime_not_eligible",
                                           overtime_not_eligible_text(employee.input.name)));
  }
  const bool fits = TAVORO_TRY(class_fits_date(books, employee, input.overtime_class, input.date));
  if (!fits) {
    warnings.push_back(overridable_warning(
        "overtime_class_mismatch",
        input.date + " is not a " + class_in_words(input.overtime_class) + " for this person."));
  }
  const pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack(books));
  // Tied to the rate being absent, because the doubt is about the default. A claim that states its
  // rate, even the very same figure, gets no such warning, and so neither does a stored claim,
  // whose rate is filled in. It is not overridable because a note cannot confirm a rate.
  if (input.overtime_class == OvertimeClass::RestDay && !input.rate_bps &&
      !pack.overtime_bps.rest_day_verified) {
    warnings.push_back(HrWarning{.code = "overtime_rate_unverified",
                                 .text = "Check this default: the rest-day rate is unverified.",
                                 .law = std::nullopt,
                                 .overridable = false});
  }
  return warnings;
}

// With a weekday default of 15,000, a given 15,000 passes quietly and 16,000 gives the warning.
core::Result<std::optional<HrWarning>> overtime_rate_override(BooksContext& books,
                                                              const OvertimeInput& input) {
  if (!input.rate_bps) return std::nullopt;
  const std::uint32_t fallback = TAVORO_TRY(pack_default_rate(books, input.overtime_class));
  // A fallback of 0 means the pack has no default. It must not count as a match, so whatever rate
  // was given then warns.
  if (fallback != 0 && fallback == *input.rate_bps) return std::nullopt;
  return overridable_warning("overtime_rate_override",
                             "Overtime rate changed from the country default.");
}

// Does no arithmetic of its own: it narrows the employee to what the pay rule needs and hands over
// the hours and rate. Changing the sum here instead of in the pay source would let the estimate
// and the payslip drift apart.
core::Result<core::Amount> estimate_overtime_amount(const HrEmployee& employee,
                                                    std::uint32_t hours_milli,
                                                    std::uint32_t rate_bps) {
  // Payroll pays the hours by the same rule, so the approvals see what the run
  // will pay.
  const HrEmployeeView view{.id = employee.id,
                            .basic_pay = employee.input.basic_pay,
                            .frequency = employee.input.frequency,
                            .rest_days = employee.rest_days,
                            .weekly_hours_milli = employee.weekly_hours_milli};
  return hr_pay_sources().overtime_pay(view, employee.input.basic_pay, hours_milli, rate_bps);
}

}  // namespace tavoro::db
