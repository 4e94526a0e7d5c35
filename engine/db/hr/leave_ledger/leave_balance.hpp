// The leave balance of one employee and leave type on a date, worked out afresh
// from the type, the employee's dates, the leave settings and the ledger rows:
// accrual by month or up front, paused by long leave of a pausing type, used
// first in first out, capped when carried into the next leave year, and
// expiring some months after its leave year. Also the pay of leave days.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr_links/leave_settings.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

// Unused days of one leave year and the day they lapse; past dates are kept.
struct LeaveExpiring {
  std::string date{};
  std::int64_t days_milli = 0;
  std::string leave_year{};  // whose days they are; not handed out

  // The figures a reader is given: which year's days they are is the
  // extension's own business.
  bool operator==(const LeaveExpiring& other) const {
    return date == other.date && days_milli == other.days_milli;
  }
};

// Days the carry-over cap stopped at the end of a leave year (its last day).
struct LeaveLapse {
  std::string date{};
  std::int64_t days_milli = 0;

  bool operator==(const LeaveLapse&) const = default;
};

struct LeaveBalance {
  std::string type_id{};
  std::int64_t accrued_milli = 0;
  std::int64_t taken_milli = 0;     // minus the taken and reversal rows
  std::int64_t adjusted_milli = 0;  // every other row
  // What lapsed: the days forfeited and what the carry-over cap stopped (`lapses`).
  std::int64_t lapsed_milli = 0;
  // accrued + adjusted - taken - lapsed; expired days are not deducted (readers
  // take them from `expiring`).
  std::int64_t available_milli = 0;
  std::vector<LeaveExpiring> expiring{};  // by leave year
  std::vector<LeaveLapse> lapses{};       // by leave year, only those that lost days

  bool operator==(const LeaveBalance&) const = default;
};

core::Result<LeaveBalance> leave_balance(BooksContext& books, const HrEmployee& employee,
                                         const LeaveTypeInput& type, std::string_view as_at);

// One balance per type that concerns the employee, in leave type list order: a
// type with ledger rows, or a live type that accrues.
core::Result<std::vector<LeaveBalance>> employee_leave_balances(BooksContext& books,
                                                                const HrEmployee& employee,
                                                                std::string_view as_at);
// The same over the leave type list already read, as the reports of everyone
// read it once.
core::Result<std::vector<LeaveBalance>> employee_leave_balances(
    BooksContext& books, const HrEmployee& employee, std::string_view as_at,
    const std::vector<LeaveTypeInput>& types);

// {typeId, accruedMilli, takenMilli, adjustedMilli, lapsedMilli, availableMilli,
// expiring: [[date, milli], ...], lapses: [[date, milli], ...]}.
core::Json leave_balance_json(const LeaveBalance& balance);
core::Json leave_balances_json(const std::vector<LeaveBalance>& balances);

// What leave pay is worked out from: the pay in force and the work pattern.
struct LeavePayRecord {
  core::Amount basic_pay = 0;
  PayFrequency frequency = PayFrequency::Monthly;
  std::vector<std::uint8_t> rest_days{};
};

LeavePayRecord leave_pay_record(const HrEmployee& employee);

struct LeavePay {
  core::Amount amount = 0;
  std::string basis{};  // how it was worked out, shown beside the amount

  bool operator==(const LeavePay&) const = default;
};

// The pay of `days_milli` (negative gives a negative amount) by the leave-pay
// basis of the settings; an unknown basis is INVALID_INPUT "Choose
// working_days_per_year or fixed_divisor for leave pay".
core::Result<LeavePay> leave_pay_day_rate(const LeaveSettings& settings, const LeavePayRecord& pay,
                                          std::int64_t days_milli);
// The same with the book's leave settings.
core::Result<LeavePay> leave_pay_day_rate(BooksContext& books, const LeavePayRecord& pay,
                                          std::int64_t days_milli);

}  // namespace tavoro::db
