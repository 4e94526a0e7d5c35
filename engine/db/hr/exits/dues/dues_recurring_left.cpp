// The recurring earnings of a settled exit's final period left apart, read
// from the standing facts on every read: each earning is owed by the day to
// the last day, as the salary is, less what the standing runs and the final
// pay pay of it (less what the final pay takes back as paid ahead). A run
// recorded before the exit pays its period whole, past the last day; a
// holiday saved since moves what the days are worth.
#include <algorithm>

#include "core/amount_text.hpp"
#include "core/result.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/hr/exits/exits.hpp"
#include "db/payroll/hr_feed/final_month_pay.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/hr_feed/recurring_share.hpp"
#include "db/payroll/payroll_money.hpp"

namespace tavoro::db {

core::Status note_recurring_left(BooksContext& books, Exit& exit,
                                 const StandingFinalPayLine& final_line) {
  if (exit.status != ExitStatus::Settled || !exit.payroll_run_id) return {};
  HrEmployeeView view =
      TAVORO_TRY(load_hr_employee(books, exit.input.employee_id, exit.input.last_day));
  view.spell_end = exit.input.last_day;
  FinalPeriodPay account = TAVORO_TRY(final_period_pay(books, view, exit.input.last_day));
  // The final pay's line counts wherever its run is filed, while it stands.
  if (final_line.line_id && std::ranges::find(account.paid_line_ids, *final_line.line_id) ==
                                account.paid_line_ids.end()) {
    account.paid_line_ids.push_back(*final_line.line_id);
  }
  const std::vector<RecurringLeft> left =
      TAVORO_TRY(final_period_recurring_left(books, view, account));
  for (const RecurringLeft& one : left) {
    const core::Amount apart = TAVORO_TRY(money_sub(one.owed, one.paid));
    if (apart == 0) continue;
    exit.warnings.push_back(overridable_warning(
        kDuesLeftApartCode,
        recurring_left_sentence(one.item.definition.name, one.owed, one.paid, apart)));
  }
  return {};
}

std::string recurring_left_sentence(std::string_view name, core::Amount owed, core::Amount paid,
                                    core::Amount left) {
  std::string text = std::string(name) + " to the last day comes to " +
                     core::format_amount_text(owed) + " and the standing runs and final pay pay " +
                     core::format_amount_text(paid) + ": ";
  if (left > 0) return text + "pay " + core::format_amount_text(left) + " apart.";
  return text + "recover " + core::format_amount_text(-left) + " apart.";
}

}  // namespace tavoro::db
