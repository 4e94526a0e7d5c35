// The overtime a settled exit's final pay paid, priced again at the pay as it
// stands: the final pay paid each claim at the pay the dues knew when they
// were frozen, and a pay change made since (on a device that did not yet hold
// the settlement, or dated before the final month) moves what the hours are
// worth.
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr/exits/dues/dues_steps.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/hr/overtime/overtime_claims.hpp"
#include "db/payroll/hr_feed/pay_history.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {

core::Result<FinalPayOvertime> final_pay_overtime(BooksContext& books, const Exit& exit) {
  FinalPayOvertime overtime;
  // An overtime amount typed over the dues paid what was agreed.
  if (!exit.payroll_run_id || find_override(exit.input.overrides, "overtime") != nullptr) {
    return overtime;
  }
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT substr(json_extract(i.value,'$.definition.id'),10) AS claim_id,"
      "COALESCE(json_extract(l.data_json,'$.itemAmounts['||i.key||']'),0) AS paid "
      "FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id, "
      "json_each(l.data_json,'$.input.items') i WHERE r.id=? AND l.employee_id=? AND "
      "l.removed_at IS NULL AND " TAVORO_RUN_STANDING
      " AND json_extract(i.value,'$.definition.id') LIKE 'overtime:%' ORDER BY l.id,i.key",
      {SqlValue(*exit.payroll_run_id), SqlValue(exit.input.employee_id)}));
  if (rows.empty()) return overtime;
  const HrEmployee employee =
      TAVORO_TRY(employee_on_last_day(books, exit.input.employee_id, exit.input.last_day));
  const std::vector<HrPayEvent> history =
      TAVORO_TRY(read_pay_history(books, exit.input.employee_id));
  for (const RowMap& row : rows) {
    const std::string claim_id = TAVORO_TRY(row_string(row, "claim_id"));
    const auto stored =
        TAVORO_TRY(query_first_row(books.connection,
                                   "SELECT * FROM overtime_claims WHERE id=? AND employee_id=? AND "
                                   "status IN ('approved','paid')",
                                   {SqlValue(claim_id), SqlValue(exit.input.employee_id)}));
    // A claim no longer approved is not priced again here.
    if (!stored) continue;
    const OvertimeClaim claim = TAVORO_TRY(read_stored_overtime_claim(*stored));
    const core::Amount owed = TAVORO_TRY(dues_overtime_amount(employee, history, claim));
    const std::int64_t paid = TAVORO_TRY(row_int(row, "paid"));
    overtime.paid = TAVORO_TRY(money_add(overtime.paid, paid));
    overtime.owed = TAVORO_TRY(money_add(overtime.owed, owed));
  }
  return overtime;
}

}  // namespace tavoro::db
