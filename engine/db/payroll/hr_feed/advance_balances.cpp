#include "db/payroll/hr_feed/advance_balances.hpp"

#include "core/result.hpp"
#include "db/payroll/payments/salary_advances.hpp"

namespace tavoro::db {

core::Result<std::optional<SalaryAdvanceBalance>> salary_advance_balance(
    BooksContext& books, std::string_view employee_id) {
  const std::vector<AdvanceBalance> balances =
      TAVORO_TRY(salary_advance_balances(books, std::string(employee_id)));
  if (balances.empty()) return std::optional<SalaryAdvanceBalance>();
  return SalaryAdvanceBalance{.outstanding = balances.front().balance,
                              .recovery_per_run = balances.front().recover_per_run};
}

}  // namespace tavoro::db
