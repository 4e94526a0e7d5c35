// The overtime a settled exit's final pay paid, priced again at the pay as it
// now stands: a pay change dated before a claim's day, made on a device that
// did not yet hold the settlement, moves what the hours are worth after the
// final pay paid them at the frozen figure.
#include <string>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/hr/exits/exits.hpp"
#include "db/hr/overtime/overtime_claims.hpp"
#include "db/payroll/hr_feed/pay_history.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {

core::Result<core::Amount> final_pay_overtime_moved(BooksContext& books, const Exit& exit) {
  if (!exit.payroll_run_id) return core::Amount{0};
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT substr(json_extract(i.value,'$.definition.id'),10) AS claim,"
      "json_extract(l.data_json,'$.itemAmounts['||i.key||']') AS amount FROM payroll_runs r "
      "JOIN payroll_lines l ON l.run_id=r.id AND l.employee_id=? CROSS JOIN "
      "json_each(l.data_json,'$.input.items') i WHERE r.id=? AND " TAVORO_RUN_STANDING
      " AND l.removed_at IS NULL AND json_extract(i.value,'$.definition.id') LIKE 'overtime:%'",
      {exit.input.employee_id, *exit.payroll_run_id}));
  if (rows.empty()) return core::Amount{0};
  // Priced as the dues price a claim no run has paid: the leaver as on the
  // last day, at the pay in force on the day the hours were worked.
  const HrEmployee leaver =
      TAVORO_TRY(employee_on_last_day(books, exit.input.employee_id, exit.input.last_day));
  if (leaver.weekly_hours_milli == 0) return std::unexpected(core::storage_error());
  const std::vector<HrPayEvent> history =
      TAVORO_TRY(read_pay_history(books, exit.input.employee_id));
  core::Wide moved = 0;
  for (const RowMap& row : rows) {
    const std::string claim_id = TAVORO_TRY(row_string(row, "claim"));
    const std::int64_t paid = TAVORO_TRY(row_int(row, "amount"));
    const OvertimeClaim claim = TAVORO_TRY(load_overtime_claim(books, claim_id));
    HrEmployee priced = leaver;
    priced.input.basic_pay = basic_pay_on(leaver.input.basic_pay, history, claim.input.date);
    const core::Amount worth = TAVORO_TRY(estimate_overtime_amount(
        priced, claim.input.hours_milli, claim.input.rate_bps.value_or(0)));
    moved += core::Wide{worth} - paid;
  }
  return core::safe_amount(moved);
}

}  // namespace tavoro::db
