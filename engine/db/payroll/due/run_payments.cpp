// The payments of a pay run as the balances read them: the run's own and those
// of the reversed runs it was copied from, as the run's loader counts them.
#include "db/payroll/due/run_payments.hpp"

#include "core/result.hpp"
#include "db/payroll/runs/payroll_runs.hpp"

namespace tavoro::db {

core::Result<std::vector<PayrollRunPayment>> payroll_run_payments(BooksContext& books,
                                                                  std::string_view run_id) {
  const std::vector<PayrollPayment> paid = TAVORO_TRY(payroll_run_copy_source(books, run_id));
  std::vector<PayrollRunPayment> out;
  out.reserve(paid.size());
  for (const PayrollPayment& payment : paid) {
    out.push_back(PayrollRunPayment{.employee_id = payment.input.employee_id,
                                    .liability = payment.input.liability,
                                    .account_id = payment.input.account_id,
                                    .amount = payment.input.amount,
                                    .reversed = payment.reversal_entry_id.has_value()});
  }
  return out;
}

}  // namespace tavoro::db
