// What dispatch needs of the payroll employees: the redaction of employee
// records in every reply; and what the month-end close and the practice view
// need of pay runs: the runs of a month, how many have been posted, and what a
// run still owes each payee. The employee records and what runs owe are
// payroll's, which sits above the books: it installs its side when its methods
// are gathered, before any reply is walked.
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
#include "db/payroll_links/payroll_due.hpp"

namespace tavoro::db {

// Redacts, in place, every employee record found under a `data` member of the
// reply according to the caller's grants. With no side installed no reply can
// hold an employee record, so the reply is left as it is.
core::Status redact_reply(core::Json& reply, BooksContext& books);

// One payee's outstanding balance of a pay run: net pay of one employee (with
// the employee's id), or a statutory body or voluntary deduction (no employee).
struct PayrollPayeeBalance {
  std::optional<std::string> employee_id;
  core::Amount outstanding = 0;
};

// The run's balances by payee, less what was paid; none with no side installed.
core::Result<std::vector<PayrollPayeeBalance>> payroll_run_balances(BooksContext& books,
                                                                    std::string_view run_id);

// A pay run of a period that has not been reversed, with its status word
// ("draft" until it is posted).
struct PayrollRunState {
  std::string id;
  std::string status;
};

// The runs of the month (YYYY-MM) that have not been reversed or discarded.
core::Result<std::vector<PayrollRunState>> payroll_runs_of_month(BooksContext& books,
                                                                 std::string_view month);

// The posted runs that stand (posted, not reversed), and how many of them are
// of the month (YYYY-MM).
struct PostedRunCounts {
  std::int64_t runs = 0;
  std::int64_t of_month = 0;
};
core::Result<PostedRunCounts> posted_run_counts(BooksContext& books, std::string_view month);

// The pay runs worked out and not discarded, dry runs included.
core::Result<std::int64_t> payroll_dry_run_count(BooksContext& books);

class PayrollLinksSide {
 public:
  virtual core::Status redact_reply(core::Json& reply, BooksContext& books) const = 0;
  virtual core::Result<std::vector<PayrollPayeeBalance>> run_balances(
      BooksContext& books, std::string_view run_id) const = 0;
  virtual core::Result<std::vector<PayrollDue>> payroll_due(BooksContext& books) const = 0;

 protected:
  PayrollLinksSide() = default;
  PayrollLinksSide(const PayrollLinksSide&) = default;
  PayrollLinksSide& operator=(const PayrollLinksSide&) = default;
  ~PayrollLinksSide() = default;
};

// Kept for the life of the process; a later install replaces it.
void install_payroll_links_side(const PayrollLinksSide& side);

}  // namespace tavoro::db
