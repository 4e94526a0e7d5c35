// The pay arrears of months before the final period that a settled exit
// leaves apart, read from the pay history and the standing runs on every read.
// No regular line of the leaver follows the final pay to pay or take them
// back, so what an earlier month's run reversed and made again, or a holiday
// saved in that month, moves after the settlement is said apart.
#include <string>
#include <vector>

#include "core/amount_text.hpp"
#include "core/result.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/hr_feed/hr_sources.hpp"
#include "db/payroll/payroll_money.hpp"

namespace tavoro::db {

core::Status note_arrears_left(BooksContext& books, Exit& exit) {
  if (exit.status != ExitStatus::Settled || !exit.payroll_run_id) return {};
  const HrPaySources& hr = hr_pay_sources();
  const HrEmployeeView view =
      TAVORO_TRY(load_hr_employee(books, exit.input.employee_id, exit.input.last_day));
  const std::vector<HrPayEvent> events = TAVORO_TRY(hr.pay_history(books, view.id));
  const std::string first = exit.input.last_day.substr(0, 7) + "-01";
  // Read for no run, every standing line counts as paying them.
  const std::vector<ArrearsFeed> left =
      TAVORO_TRY(hr.pay_arrears(books, view, events, first, exit.input.last_day, ""));
  core::Amount total = 0;
  for (const ArrearsFeed& entry : left) total = TAVORO_TRY(money_add(total, entry.amount));
  if (total == 0) return {};
  exit.warnings.push_back(overridable_warning(kDuesLeftApartCode, arrears_left_sentence(total)));
  return {};
}

std::string arrears_left_sentence(core::Amount left) {
  if (left > 0) {
    return "Pay arrears of " + core::format_amount_text(left) +
           " for months before the final period are paid by no standing run or final pay: pay " +
           core::format_amount_text(left) + " apart.";
  }
  return "The standing runs and final pay pay " + core::format_amount_text(-left) +
         " of pay arrears that the months before the final period no longer owe: recover " +
         core::format_amount_text(-left) + " apart.";
}

}  // namespace tavoro::db
