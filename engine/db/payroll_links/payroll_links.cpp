// Stand-in: The employee-record redaction of replies and the pay runs with their balances,
// waiting for the payroll records: no run, nothing owed.
#include "db/payroll_links/payroll_links.hpp"

namespace tavoro::db {

core::Status redact_reply(core::Json&, BooksContext&) {
  return {};
}

core::Result<std::vector<PayrollPayeeBalance>> payroll_run_balances(BooksContext&,
                                                                    std::string_view) {
  return std::vector<PayrollPayeeBalance>{};
}

core::Result<std::vector<PayrollRunState>> payroll_runs_of_month(BooksContext&, std::string_view) {
  return std::vector<PayrollRunState>{};
}

core::Result<PostedRunCounts> posted_run_counts(BooksContext&, std::string_view) {
  return PostedRunCounts{};
}

core::Result<std::int64_t> payroll_dry_run_count(BooksContext&) {
  return 0;
}

}  // namespace tavoro::db
