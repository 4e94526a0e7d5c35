// Stand-in: The empty reckoning of pay still owed, until pay runs land.
#include "db/payroll_links/payroll_due.hpp"

namespace tavoro::db {

core::Result<std::vector<PayrollDue>> payroll_due(BooksContext&) {
  return std::vector<PayrollDue>{};
}

}  // namespace tavoro::db
