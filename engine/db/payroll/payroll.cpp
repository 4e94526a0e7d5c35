// Stand-in: The employee-record redaction of replies and the balances of pay runs,
// waiting for the payroll records.
#include "db/payroll/payroll.hpp"

namespace tavoro::db {

core::Status redact_reply(core::Json&, BooksContext&) {
  return {};
}

core::Result<std::vector<PayrollPayeeBalance>> payroll_run_balances(BooksContext&,
                                                                    std::string_view) {
  return std::vector<PayrollPayeeBalance>{};
}

}  // namespace tavoro::db
