// What posted pay runs still owe, by payee, as the bank rules need it to tell a
// PAYE payment from a VAT payment, the practice view its PAYE and the close
// its statutory dues. The reckoning is payroll's, through its installed side.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// One amount still owed. `payee_kind` is everyone, employee, allStatutory,
// liability or account; rows without a run carry one payee's total over all runs.
struct PayrollDue {
  std::optional<std::string> run_id{};
  std::string period{};  // "YYYY-MM"
  std::string label{};
  std::string due_date{};
  std::string payee_kind{};
  // The employee of an employee row, the account role word of a liability row,
  // the account of an account row; empty otherwise.
  std::string payee_key{};
  std::string name{};
  std::string account_id{};
  core::Amount outstanding = 0;
};

// In payroll's order; empty with no side installed.
core::Result<std::vector<PayrollDue>> payroll_due(BooksContext& books);

}  // namespace tavoro::db
