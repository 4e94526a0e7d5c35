// The final month's salary and the annual leave still due.
#include <algorithm>
#include <limits>

#include "core/book_dates.hpp"
#include "core/dates.hpp"
#include "db/base/store.hpp"
#include "db/hr/exits/dues/dues_steps.hpp"
#include "db/hr/exits/dues/prorate.hpp"
#include "db/hr/leave_count/leave_count.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/payroll/hr_feed/final_month_pay.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"

namespace tavoro::db {
namespace {

bool is_annual(const LeaveTypeInput& type) {
  if (type.pack_key) return *type.pack_key == "ke.annual";
  return !type.pauses_accrual && type.accrual == "monthly";
}

// Leave taken, cancelled or shortened is booked on the day it is decided, so
// days of the spell decided after the last day are not in the balance as of
// that day; the days are hers all the same, and taken they are not paid out.
struct LateLeave {
  std::int64_t taken = 0;     // the taken and reversal rows, signed as booked
  std::int64_t adjusted = 0;  // a request's rebooking for a holiday
};
core::Result<LateLeave> leave_decided_after_last_day(BooksContext& books,
                                                     std::string_view employee_id,
                                                     std::string_view type_id,
                                                     std::string_view last_day) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT COALESCE(SUM(CASE WHEN l.kind='adjustment' THEN 0 ELSE l.days_milli END),0) AS "
      "taken,COALESCE(SUM(CASE WHEN l.kind='adjustment' THEN l.days_milli ELSE 0 END),0) AS "
      "adjusted FROM leave_ledger l JOIN leave_requests r ON r.id=l.source_id WHERE "
      "l.employee_id=? AND l.type_id=? AND l.effective_date>? AND "
      "l.kind IN ('taken','reversal','adjustment') AND r.start_date<=?",
      {SqlValue(std::string(employee_id)), SqlValue(std::string(type_id)),
       SqlValue(std::string(last_day)), SqlValue(std::string(last_day))}));
  if (!row) return LateLeave{};
  const std::int64_t taken = TAVORO_TRY(row_int(*row, "taken"));
  const std::int64_t adjusted = TAVORO_TRY(row_int(*row, "adjusted"));
  return LateLeave{.taken = taken, .adjusted = adjusted};
}

}  // namespace

core::Result<core::Amount> salary_to_last_day(BooksContext& books, const DuesFrame& frame) {
  // The final period is owed as its regular runs pay it, period by period and
  // whatever month a run is filed under, so the final pay finds what they paid
  // and takes back nothing they were right to pay.
  HrEmployeeView view =
      TAVORO_TRY(load_hr_employee(books, frame.employee.id, frame.input.last_day));
  view.spell_start = frame.employee.spell_start;
  view.spell_end = frame.input.last_day;
  view.settings.day_rate_divisor = frame.day_rate_divisor;
  const FinalPeriodPay account = TAVORO_TRY(final_period_pay(books, view, frame.input.last_day));
  return account.owed;
}

core::Result<AnnualLeave> annual_leave_due(BooksContext& books, const DuesFrame& frame,
                                           std::vector<HrWarning>& warnings) {
  const std::vector<LeaveBalance> balances =
      TAVORO_TRY(employee_leave_balances(books, frame.employee, frame.input.last_day));
  const std::uint32_t months =
      TAVORO_TRY(months_between(frame.employee.spell_start, frame.input.last_day));
  AnnualLeave leave;
  for (LeaveBalance balance : balances) {
    const LeaveTypeInput type = TAVORO_TRY(load_leave_type(books, balance.type_id));
    if (!is_annual(type)) continue;
    const LateLeave late = TAVORO_TRY(leave_decided_after_last_day(
        books, frame.employee.id, balance.type_id, frame.input.last_day));
    balance.taken_milli -= late.taken;
    balance.adjusted_milli += late.adjusted;
    balance.available_milli += late.taken + late.adjusted;
    if (months < type.eligible_after_months) {
      balance.available_milli -= balance.accrued_milli;
      balance.accrued_milli = 0;
    }
    const bool expired = std::ranges::any_of(balance.expiring, [&](const LeaveExpiring& entry) {
      return entry.date < frame.input.last_day && entry.days_milli > 0;
    });
    if (expired) {
      warnings.push_back(overridable_warning(
          "exit_expired_leave",
          "Courts award days the employee was not allowed to take. Review before forfeiting "
          "carried leave.",
          "EA s.28(4)"));
    }
    const core::Wide days = core::Wide{leave.days_milli} + balance.available_milli;
    if (days > std::numeric_limits<std::int64_t>::max() ||
        days < std::numeric_limits<std::int64_t>::min()) {
      return std::unexpected(core::storage_error());
    }
    leave.days_milli = static_cast<std::int64_t>(days);
    leave.balances.push_back(std::move(balance));
  }
  return leave;
}

}  // namespace tavoro::db
