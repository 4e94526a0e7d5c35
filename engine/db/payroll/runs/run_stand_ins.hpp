// What pay runs lean on that the HR pay feed, the payroll month helpers and
// the staff-loan balances will answer: narrow stand-ins, in a namespace of
// their own so the real ones replace them by name. The feed gives a line the
// employee's basic pay for one period, the recurring items and the staff
// request items; its fingerprint covers the generated input, so a change of
// the pay record shows the line's HR figures out of date.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/lines/line_input.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/result/run_totals.hpp"

namespace tavoro::db {
struct LoanShortfall;
}

namespace tavoro::db::run_stand_in {

// The last day of "YYYY-MM": "Choose a payroll month (YYYY-MM)" for a text
// not seven bytes long, the date error for one that is no month.
core::Result<std::string> parse_payroll_month(std::string_view month);
core::Result<std::string> payroll_month_start(std::string_view month);
// "March 2026", "5 Mar 2026", "1–15 Mar 2026", "3 Mar – 4 Apr 2026",
// "29 Dec 2025 – 4 Jan 2026".
core::Result<std::string> payroll_period_label(std::string_view month, std::string_view start,
                                               std::string_view end);

// The input a new line of the employee starts from.
core::Result<PayrollLineInput> hr_pay_feed(BooksContext& books, const PayrollRunContext& run,
                                           const Employee& employee);
// The snapshot of a generated input; none for a one-off run.
core::Result<std::optional<HrPayrollSnapshot>> serialize_hr_pay_feed(
    BooksContext& books, const PayrollRunContext& run, std::string_view employee_id,
    const PayrollLineInput& generated);

// Loan deductions above the loan accounts' balances: none until staff loans
// are tracked.
core::Result<std::vector<LoanShortfall>> payroll_loan_shortfalls(BooksContext& books,
                                                                 const PayrollSettings& settings,
                                                                 std::span<const PayrollLine> lines,
                                                                 std::string_view pay_date);

}  // namespace tavoro::db::run_stand_in
