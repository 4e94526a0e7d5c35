// What pay runs still owe, answered by the side payroll installs.
#include "db/payroll_links/payroll_due.hpp"

#include "db/payroll_links/payroll_links.hpp"
#include "db/payroll_links/payroll_side.hpp"

namespace tavoro::db {

core::Result<std::vector<PayrollDue>> payroll_due(BooksContext& books) {
  const PayrollLinksSide* side = installed_payroll_links_side();
  if (side == nullptr) return std::vector<PayrollDue>{};
  return side->payroll_due(books);
}

}  // namespace tavoro::db
