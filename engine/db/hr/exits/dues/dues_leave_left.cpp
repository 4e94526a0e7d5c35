// The leave pay a settled exit still leaves apart, read from the leave ledger
// and the pay as they stand. Settling wrote the frozen balance off at the last
// day, so what the ledger holds to the last day since is leave no final pay
// paid out: an adjustment or a holiday that gave a day back, or leave taken,
// on another device before it held the settlement, or here before the exit
// was settled; and a pay change dated to the last day since reprices every
// day of it.
#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

// What her standing lines pay for leave paid out that was undone since (a
// pay-out whose claim lost to another device's write): its days are back in
// the balance the exit prices, so what was paid for them is taken off.
core::Result<core::Amount> undone_pay_outs_paid(BooksContext& books, const Exit& exit) {
  const auto row =
      TAVORO_TRY(query_first_row(
          books.connection,
          "SELECT COALESCE(SUM(json_extract(l.data_json,'$.itemAmounts['||i.key||']')),0) AS paid "
          "FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id, "
          "json_each(l.data_json,'$.input.items') i WHERE l.employee_id=? AND l.removed_at IS NULL "
          "AND " TAVORO_RUN_STANDING " AND json_extract(i.value,'$.definition.kind')='earning' AND "
          "json_extract(i.value,'$.definition.id') LIKE 'leave:%' AND EXISTS (SELECT 1 FROM "
          "leave_ledger v WHERE v.reverses_id=substr(json_extract(i.value,'$.definition.id'),7))",
          {SqlValue(exit.input.employee_id)}));
  if (!row) return core::Amount{0};
  const std::int64_t paid = TAVORO_TRY(row_int(*row, "paid"));
  return paid;
}

}  // namespace

core::Result<core::Amount> leave_pay_left(BooksContext& books, const Exit& exit,
                                          const FinalDues& now) {
  if (!exit.dues) return std::unexpected(core::storage_error());
  core::Wide moved = 0;
  for (const LeaveBalance& balance : now.leave_balances) moved += balance.available_milli;
  const FinalDues& frozen = *exit.dues;
  // No day since, the days paid out are priced again all the same: a raise
  // made on a device that did not yet hold the settlement moves what they are
  // worth.
  // The days are priced as the final dues price them, rounded once over all
  // that is owed, less what the final pay paid. A leave pay typed over the
  // dues paid what was agreed, so only the days since are priced then.
  const bool amount_typed = find_override(exit.input.overrides, "leave_pay") != nullptr;
  const core::Amount undone = TAVORO_TRY(undone_pay_outs_paid(books, exit));
  const core::Wide days = amount_typed ? moved : core::Wide{frozen.leave_days_milli} + moved;
  // The dues check the days as they check a typed number of days.
  if (days > std::numeric_limits<std::int64_t>::max() ||
      days < std::numeric_limits<std::int64_t>::min()) {
    return std::unexpected(core::storage_error());
  }
  ExitInput priced = exit.input;
  std::erase_if(priced.overrides, [](const ExitOverride& one) {
    return one.field == "leave_pay" || one.field == "leaveDaysMilli";
  });
  priced.overrides.push_back(
      ExitOverride{.field = "leaveDaysMilli",
                   .value = core::RawJson(core::Json(static_cast<std::int64_t>(days))),
                   .note = "Leave since the settlement"});
  const FinalDues owed = TAVORO_TRY(compute_final_dues(books, priced));
  const core::Amount paid = amount_typed ? core::Amount{0} : frozen.leave_pay.amount;
  const core::Amount left =
      TAVORO_TRY(core::safe_amount(core::Wide{owed.leave_pay.amount} - paid - undone));
  return left;
}

}  // namespace tavoro::db
