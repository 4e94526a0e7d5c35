// The final month's salary and the annual leave still due.
#include <algorithm>
#include <limits>
#include <set>

#include "core/book_dates.hpp"
#include "core/dates.hpp"
#include "db/base/store.hpp"
#include "db/hr/exits/dues/dues_steps.hpp"
#include "db/hr/exits/dues/prorate.hpp"
#include "db/hr/leave_count/leave_count.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr_links/holidays.hpp"
#include "db/payroll/employees/people_reads.hpp"
#include "db/payroll/hr_feed/hr_sources.hpp"
#include "db/payroll/hr_feed/spell_share.hpp"

namespace tavoro::db {
namespace {

struct FinalMonthDates {
  std::string first{};
  std::vector<std::string> all{};
  std::vector<std::string> working{};
};

core::Result<FinalMonthDates> final_month_of(BooksContext& books, const DuesFrame& frame) {
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(frame.input.last_day));
  FinalMonthDates month;
  month.first = core::format_date({.year = day.year, .month = day.month, .day = 1});
  const std::string last = core::format_date(
      {.year = day.year, .month = day.month, .day = core::days_in_month(day.year, day.month)});
  const std::set<std::string> holidays =
      TAVORO_TRY(holiday_dates_between(books, month.first, last));
  month.all = TAVORO_TRY(core::dates_between(month.first, last));
  for (const std::string& date : month.all) {
    const bool rest = TAVORO_TRY(is_rest_day(frame.employee.rest_days, date));
    if (!rest && !holidays.contains(date)) month.working.push_back(date);
  }
  return month;
}

// The basic pay of each counted day as the dated pay events give it, so a pay
// change inside the month counts from its day on.
core::Result<core::Wide> dated_pay_sum(BooksContext& books, const DuesFrame& frame,
                                       const std::vector<std::string>& dates) {
  core::Wide sum = 0;
  for (const std::string& date : dates) {
    if (!core::text_le(date, frame.input.last_day) ||
        !core::text_le(frame.employee.spell_start, date)) {
      continue;
    }
    const PayEmployeeAsOf state = TAVORO_TRY(pay_employee_as_of(books, frame.employee.id, date));
    sum += state.record.basic_pay;
  }
  return sum;
}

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
  const FinalMonthDates month = TAVORO_TRY(final_month_of(books, frame));
  const std::string& basis = frame.settings.deduction_day_basis;
  const bool calendar = basis == "calendar_days_in_month";
  const std::vector<std::string>& taken = calendar ? month.all : month.working;
  const std::int64_t divisor =
      calendar ? static_cast<std::int64_t>(month.all.size())
      : basis == "divisor"
          ? std::int64_t{frame.day_rate_divisor}
          : std::max<std::int64_t>(static_cast<std::int64_t>(month.working.size()), 1);
  const core::Wide sum = TAVORO_TRY(dated_pay_sum(books, frame, taken));
  switch (frame.employee.input.frequency) {
    case PayFrequency::Daily:
      return daily_attendance_pay(books, frame, month.first);
    case PayFrequency::Weekly: {
      const std::string& from = core::text_le(month.first, frame.employee.spell_start)
                                    ? frame.employee.spell_start
                                    : month.first;
      const std::int64_t k = TAVORO_TRY(core::days_between(from, frame.input.last_day));
      return prorate_amount(frame.monthly, k + 1, static_cast<core::Wide>(month.all.size()));
    }
    case PayFrequency::Monthly:
    case PayFrequency::AdHoc:
      break;
  }
  return prorate_amount(1, sum, divisor);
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
