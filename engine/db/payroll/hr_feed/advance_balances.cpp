// Stand-in: The salary advance balance of an employee, until salary advances are
// recorded: none.
#include "db/payroll/hr_feed/advance_balances.hpp"

namespace tavoro::db {

core::Result<std::optional<SalaryAdvanceBalance>> salary_advance_balance(BooksContext&,
                                                                         std::string_view) {
  return std::nullopt;
}

}  // namespace tavoro::db
