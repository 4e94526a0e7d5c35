// What posted pay runs still owe: each run's balances by payee (its employees'
// net pay, the statutory bodies and voluntary deductions on their liability
// roles, and the accounts single deductions were booked to), the due list over
// all posted runs with its "Everyone" and "All statutory" totals, and the
// payroll month and period labels those rows carry.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll_links/payroll_due.hpp"

namespace tavoro::db {

// The last day of a month "YYYY-MM": INVALID_INPUT "Choose a payroll month
// (YYYY-MM)" for a text not seven characters long, the date error for a month
// that is no date.
core::Result<std::string> parse_payroll_month(std::string_view month);
// Its first day, after the same check.
core::Result<std::string> payroll_month_start(std::string_view month);
// "March 2026" for a whole month, "5 Mar 2026" for one day, "1–15 Mar 2026",
// "3 Mar – 4 Apr 2026", "29 Dec 2025 – 4 Jan 2026".
core::Result<std::string> payroll_period_label(std::string_view month, std::string_view start,
                                               std::string_view end);
// The ninth day of the month after the period's month: when PAYE, NSSF, SHIF
// and the housing levy of that month fall due.
core::Result<std::string> payroll_due_date(std::string_view month);

// One payee of a run; exactly one of the three keys is set.
struct PayrollBalance {
  std::optional<std::string> employee_id{};
  std::optional<std::string> liability{};  // account role word
  std::optional<std::string> account_id{};
  std::string label{};
  core::Amount total = 0;
  core::Amount paid = 0;
  core::Amount outstanding = 0;

  bool operator==(const PayrollBalance&) const = default;
};

core::Json payroll_balance_to_json(const PayrollBalance& balance);

// The employees in line order, the six statutory and voluntary rows, then the
// accounts in id order; INVALID_INPUT "Payroll run not found".
core::Result<std::vector<PayrollBalance>> payroll_run_balance_rows(BooksContext& books,
                                                                   std::string_view run_id);

// A posted, unreversed run that still owes something.
struct OwingRun {
  std::string id{};
  std::string period{};
  std::string period_start{};
  std::string period_end{};
  std::vector<PayrollBalance> balances{};
};

// The runs matching the run id and period when given, in period, period end,
// pay date and creation order.
core::Result<std::vector<OwingRun>> posted_runs_owing(BooksContext& books,
                                                      std::optional<std::string_view> run_id,
                                                      std::optional<std::string_view> period);

// The account that settles a role: the run's mapping when it names one (which
// must be live), else the book's account for the role.
core::Result<std::string> payroll_role_account(BooksContext& books,
                                               const std::map<std::string, std::string>& mappings,
                                               std::string_view role_word);

// Employees and "Everyone" per run in run order, then per period the statutory,
// voluntary and account payees summed over that period's runs, "All statutory"
// before them when more than one statutory body is owed.
core::Result<std::vector<PayrollDue>> payroll_due_entries(BooksContext& books);

// The payrollDue row: runId, period, label, dueDate, payee, name, accountId,
// outstanding.
core::Json payroll_due_to_json(const PayrollDue& due);

// What statutoryToRemit answers: the statutory and account dues not tied to a
// run, consecutive ones of one period added, as {period, amount}.
core::Result<core::Json> statutory_to_remit(BooksContext& books);

}  // namespace tavoro::db
