// What posted pay runs still owe, by payee, as the bank rules need it to tell a
// PAYE payment from a VAT payment. Pay runs have not landed, so nothing is owed
// yet; the payroll domain replaces this with its own reckoning.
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
  std::optional<std::string> run_id;
  std::string period;  // "YYYY-MM"
  std::string label;
  std::string due_date;
  std::string payee_kind;
  std::string name;
  std::string account_id;
  core::Amount outstanding = 0;
};

// No pay run can be posted before payroll lands: always empty.
core::Result<std::vector<PayrollDue>> payroll_due(BooksContext& books);

}  // namespace tavoro::db
