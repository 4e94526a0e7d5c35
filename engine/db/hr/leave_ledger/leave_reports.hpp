// What is worked out from leave types and balances and never written: the
// reminders of leave about to expire, the balances export (in the form the
// opening import reads back) and the leave liability payroll sees.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/views/hr_query.hpp"
#include "db/hr_links/hr_reminder.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

// Every employee, past ones included, by name without regard to case, then id,
// each brought to the date: job, pay, branch and manager as the dated events
// make them then (today's without a date).
core::Result<std::vector<HrEmployee>> list_hr_employees(BooksContext& books);
core::Result<std::vector<HrEmployee>> list_hr_employees(BooksContext& books,
                                                        std::string_view as_of);

// One employee's reminders of days expiring within 90 days or already expired,
// in leave type order. Without hr.view only the caller's own employee.
core::Result<std::vector<HrReminder>> leave_expiry_reminders(BooksContext& books,
                                                             std::string_view employee_id,
                                                             std::string_view as_at);

// hr.view; one employee's reminders, or everyone's in name order.
core::Result<std::vector<HrReminder>> leave_reminders_of(
    BooksContext& books, const std::optional<std::string>& employee_id, std::string_view as_at);

// The CSV text "staff number,type,days,as at": one line per employee and
// balance, health-class types only for holders of hr.sensitive.
core::Result<std::string> leave_balances_csv(BooksContext& books, const HrQuery& query);

struct LeaveLiability {
  std::string employee_id{};
  std::int64_t days_milli = 0;
  core::Amount amount = 0;
  std::string basis{};
  std::vector<HrWarning> warnings{};

  bool operator==(const LeaveLiability&) const = default;
};

// The days each employee in service has of the basis leave type, valued at
// leave pay; empty when the book has no such type.
core::Result<std::vector<LeaveLiability>> leave_liability(BooksContext& books,
                                                          const HrQuery& query);
core::Json leave_liabilities_json(const std::vector<LeaveLiability>& lines);

}  // namespace tavoro::db
