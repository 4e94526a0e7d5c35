// Stand-in: The runs of a month and the dry runs the month-end close counts, until the
// run life cycle lands: none.
#include "db/payroll_links/payroll_links.hpp"

namespace tavoro::db {

core::Result<std::vector<PayrollRunState>> payroll_runs_of_month(BooksContext&, std::string_view) {
  return std::vector<PayrollRunState>{};
}

core::Result<std::int64_t> payroll_dry_run_count(BooksContext&) {
  return 0;
}

}  // namespace tavoro::db
