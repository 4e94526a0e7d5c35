// The overtime a settled exit's final pay paid, priced again at the pay as it
// now stands: a pay change dated before a claim's day, made on a device that
// did not yet hold the settlement, moves what the hours are worth after the
// final pay paid them at the frozen figure.
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/hr/exits/exits.hpp"
#include "db/hr/overtime/overtime_claims.hpp"
#include "db/payroll/hr_feed/pay_history.hpp"

namespace tavoro::db {

core::Result<core::Amount> final_pay_overtime_moved(BooksContext& books, const Exit& exit) {
  std::vector<FinalPayItemPaid> paid = TAVORO_TRY(standing_final_pay_items(books, exit));
  std::erase_if(paid, [](const FinalPayItemPaid& one) { return !one.id.starts_with("overtime:"); });
  if (paid.empty()) return core::Amount{0};
  // Priced as the dues price a claim no run has paid: the leaver as on the
  // last day, at the pay in force on the day the hours were worked.
  const HrEmployee leaver =
      TAVORO_TRY(employee_on_last_day(books, exit.input.employee_id, exit.input.last_day));
  if (leaver.weekly_hours_milli == 0) return std::unexpected(core::storage_error());
  const std::vector<HrPayEvent> history =
      TAVORO_TRY(read_pay_history(books, exit.input.employee_id));
  core::Wide moved = 0;
  for (const FinalPayItemPaid& one : paid) {
    const OvertimeClaim claim =
        TAVORO_TRY(load_overtime_claim(books, std::string_view(one.id).substr(9)));
    HrEmployee priced = leaver;
    priced.input.basic_pay = basic_pay_on(leaver.input.basic_pay, history, claim.input.date);
    const core::Amount worth = TAVORO_TRY(estimate_overtime_amount(
        priced, claim.input.hours_milli, claim.input.rate_bps.value_or(0)));
    moved += core::Wide{worth} - one.amount;
  }
  return core::safe_amount(moved);
}

}  // namespace tavoro::db
