// What the books and the entry reach of payroll through the links below them:
// the reply redaction, a run's balances and the due list.
#include "db/payroll/payroll_links_side.hpp"

#include "core/result.hpp"
#include "db/payroll/due/payroll_due.hpp"
#include "db/payroll/employees/reply_redaction.hpp"

namespace tavoro::db {
namespace {

class PayrollSide final : public PayrollLinksSide {
 public:
  core::Status redact_reply(core::Json& reply, BooksContext& books) const override {
    return redact_employee_reply(reply, books);
  }

  core::Result<std::vector<PayrollPayeeBalance>> run_balances(
      BooksContext& books, std::string_view run_id) const override {
    const std::vector<PayrollBalance> rows = TAVORO_TRY(payroll_run_balance_rows(books, run_id));
    std::vector<PayrollPayeeBalance> balances;
    balances.reserve(rows.size());
    for (const PayrollBalance& row : rows) {
      balances.push_back(
          PayrollPayeeBalance{.employee_id = row.employee_id, .outstanding = row.outstanding});
    }
    return balances;
  }

  core::Result<std::vector<PayrollDue>> payroll_due(BooksContext& books) const override {
    return payroll_due_entries(books);
  }
};

}  // namespace

const PayrollLinksSide& payroll_links_side() {
  static const PayrollSide kSide;
  return kSide;
}

}  // namespace tavoro::db
