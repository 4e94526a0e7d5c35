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
#include "db/payroll/hr_feed/spell_share.hpp"

namespace tavoro::db {
namespace {

// The days of the final month a daily-paid leaver is paid for: those marked
// worked, or with no marks at all the days a daily run counts from the spell's
// first day in the month to the last day, as a regular daily run pays them.
core::Result<core::Amount> daily_attendance_pay(BooksContext& books, const DuesFrame& frame,
                                                const std::string& first) {
  const std::optional<RowMap> marks = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT COALESCE(SUM(CASE status WHEN 'present' THEN 1000 WHEN 'half' THEN 500 ELSE 0 "
      "END),0) AS worked,count(*) AS marked FROM attendance_days WHERE employee_id=? AND date "
      "BETWEEN ? AND ?",
      {frame.employee.id, first, frame.input.last_day}));
  if (!marks) return std::unexpected(core::storage_error());
  std::int64_t milli = TAVORO_TRY(row_int(*marks, "worked"));
  const std::int64_t marked = TAVORO_TRY(row_int(*marks, "marked"));
  if (marked == 0) {
    const std::string& from =
        core::text_le(first, frame.employee.spell_start) ? frame.employee.spell_start : first;
    milli = 0;
    if (core::text_le(from, frame.input.last_day)) {
      milli = TAVORO_TRY(daily_run_units(from, frame.input.last_day));
    }
  }
  return prorate_amount(frame.employee.input.basic_pay, milli, 1000);
}

bool is_annual(const LeaveTypeInput& type) {
  if (type.pack_key) return *type.pack_key == "ke.annual";
  return !type.pauses_accrual && type.accrual == "monthly";
}

}  // namespace

core::Result<core::Amount> salary_to_last_day(BooksContext& books, const DuesFrame& frame) {
  if (frame.employee.input.frequency == PayFrequency::Daily) {
    const core::CalendarDay day = TAVORO_TRY(core::date_from_text(frame.input.last_day));
    return daily_attendance_pay(
        books, frame, core::format_date({.year = day.year, .month = day.month, .day = 1}));
  }
  // The month is owed as its regular runs pay it, so the final pay finds what
  // they paid and takes back nothing they were right to pay.
  HrEmployeeView view =
      TAVORO_TRY(load_hr_employee(books, frame.employee.id, frame.input.last_day));
  view.spell_start = frame.employee.spell_start;
  view.spell_end = frame.input.last_day;
  view.settings.day_rate_divisor = frame.day_rate_divisor;
  return final_month_basic_pay(books, view, frame.input.last_day);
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
