/*
 * Values leave days, held in thousandths, in money, with a sentence saying how the amount was
 * reached. The overload taking the books loads the leave settings and passes them to the one that
 * does the sum, so a caller valuing many employees can load them once and use that one directly.
 * Each formula multiplies first and divides once, by a divisor that also takes off the
 * thousandths.
 */
#include <algorithm>
#include <string>

#include "core/result.hpp"
#include "db/hr/leave_ledger/leave_balance.hpp"
#include "db/payroll/payroll_money.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kUnknownBasis =
    "Choose working_days_per_year or fixed_divisor for leave pay";

// The settings screen saves the fixed divisor as "divisor"; leave pay reads it
// as the divisor basis, so such a book values leave instead of failing.
bool fixed_divisor_basis(std::string_view basis) {
  return basis == "fixed_divisor" || basis == "divisor";
}

// An empty basis reads as working days, so settings that name none still value leave.
bool working_days_basis(std::string_view basis) {
  return basis.empty() || basis == "basic_times_12_over_working_days_per_year" ||
         basis == "working_days_per_year";
}

}  // namespace

LeavePayRecord leave_pay_record(const HrEmployee& employee) {
  return LeavePayRecord{.basic_pay = employee.input.basic_pay,
                        .frequency = employee.input.frequency,
                        .rest_days = employee.rest_days};
}

core::Result<LeavePay> leave_pay_day_rate(const LeaveSettings& settings, const LeavePayRecord& pay,
                                          std::int64_t days_milli) {
  const core::Wide basic_days = core::Wide{pay.basic_pay} * days_milli;
  const std::string_view basis = settings.leave_pay_basis;
  // A fixed basis whose divisor is zero skips this branch, which keeps zero out of the division,
  // and is refused below because it is no working-days basis either.
  if (fixed_divisor_basis(basis) && settings.day_rate_divisor > 0) {
    const std::uint32_t divisor = settings.day_rate_divisor;
    const core::Amount amount =
        TAVORO_TRY(wide_ratio_round(basic_days, core::Wide{divisor} * 1000));
    return LeavePay{.amount = amount,
                    .basis = "Leave pay: basic / " + std::to_string(divisor) + " days"};
  }
  if (!working_days_basis(basis)) return std::unexpected(core::invalid_input(kUnknownBasis));
  // Two rest days give a 5-day week and a 260-day year. The floor of 1 keeps the divisor above
  // zero when seven or more rest days are held.
  const std::int64_t working_week =
      std::max<std::int64_t>(7 - static_cast<std::int64_t>(pay.rest_days.size()), 1);
  const std::int64_t working_year = working_week * 52;
  const std::string days_text = std::to_string(working_year) + " working days";
  switch (pay.frequency) {
    case PayFrequency::Daily: {
      const core::Amount amount = TAVORO_TRY(wide_ratio_round(basic_days, 1000));
      return LeavePay{.amount = amount, .basis = "Leave pay: daily rate × days"};
    }
    case PayFrequency::Weekly: {
      const core::Amount amount =
          TAVORO_TRY(wide_ratio_round(basic_days * 52, core::Wide{working_year} * 1000));
      return LeavePay{.amount = amount, .basis = "Leave pay: weekly basic × 52 / " + days_text};
    }
    case PayFrequency::Monthly:
    case PayFrequency::AdHoc:
      break;
  }
  // Monthly and ad hoc pay both end here: 21 days at a basic of 3,000,000 are 3,000,000 × 21,000 ×
  // 12 / 260,000, rounded to 2,907,692.
  const core::Amount amount =
      TAVORO_TRY(wide_ratio_round(basic_days * 12, core::Wide{working_year} * 1000));
  return LeavePay{.amount = amount, .basis = "Leave pay: basic × 12 / " + days_text};
}

core::Result<LeavePay> leave_pay_day_rate(BooksContext& books, const LeavePayRecord& pay,
                                          std::int64_t days_milli) {
  const LeaveSettings settings = TAVORO_TRY(load_leave_settings(books));
  return leave_pay_day_rate(settings, pay, days_milli);
}

}  // namespace tavoro::db
