// Stand-in: The payments of a pay run, until payroll payments are recorded: none, so a
// posted run owes all it made payable.
#include "db/payroll/due/run_payments.hpp"

namespace tavoro::db {

core::Result<std::vector<PayrollRunPayment>> payroll_run_payments(BooksContext&, std::string_view) {
  return std::vector<PayrollRunPayment>{};
}

}  // namespace tavoro::db
