#include "db/payroll/runs/loan_shortfalls.hpp"

#include "db/payroll/runs/payroll_runs.hpp"

namespace tavoro::db {

core::Result<std::vector<LoanShortfall>> payroll_loan_shortfalls(BooksContext&,
                                                                 const PayrollSettings&,
                                                                 std::span<const PayrollLine>,
                                                                 std::string_view) {
  return std::vector<LoanShortfall>();
}

}  // namespace tavoro::db
