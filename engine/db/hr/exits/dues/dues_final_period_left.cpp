// What a settled exit's final period still leaves apart, read from the
// standing facts on every read: the salary the final period owes now, less
// what the standing runs and the standing final pay pay of it. A run the final
// pay counted and reversed since, and not made again, leaves its days apart.
#include <nlohmann/json.hpp>

#include "core/amount_text.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/payroll/hr_feed/final_month_pay.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

// The salary the standing final pay pays (a deduction taking back salary paid
// ahead counts against it). A final pay of nil stands with no entry, so it is
// read by its status, as a discarded or reversed one stops standing.
core::Result<core::Amount> final_pay_salary(BooksContext& books, const Exit& exit) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT json_extract(i.value,'$.definition.kind') AS kind,"
      "json_extract(l.data_json,'$.itemAmounts['||i.key||']') AS amount FROM payroll_runs r "
      "JOIN payroll_lines l ON l.run_id=r.id AND l.employee_id=? CROSS JOIN "
      "json_each(l.data_json,'$.input.items') i WHERE r.id=? AND " TAVORO_RUN_STANDING
      " AND l.removed_at IS NULL AND "
      "json_extract(i.value,'$.definition.id')=?",
      {exit.input.employee_id, *exit.payroll_run_id, "exit:" + exit.id + ":salary"}));
  core::Amount total = 0;
  for (const RowMap& row : rows) {
    const std::string kind = TAVORO_TRY(row_string(row, "kind"));
    const std::int64_t amount = TAVORO_TRY(row_int(row, "amount"));
    total = TAVORO_TRY(money_add(total, kind == "deduction" ? -amount : amount));
  }
  return total;
}

}  // namespace

core::Status note_final_period_left(BooksContext& books, Exit& exit) {
  if (exit.status != ExitStatus::Settled || !exit.payroll_run_id) return {};
  HrEmployeeView view =
      TAVORO_TRY(load_hr_employee(books, exit.input.employee_id, exit.input.last_day));
  view.spell_end = exit.input.last_day;
  const FinalPeriodPay account = TAVORO_TRY(final_period_pay(books, view, exit.input.last_day));
  const core::Amount by_final_pay = TAVORO_TRY(final_pay_salary(books, exit));
  const core::Amount paid = TAVORO_TRY(money_add(account.paid, by_final_pay));
  // A settlement over changed dues says apart how the salary moved before it;
  // this account says the rest, so that no amount is said twice.
  const std::optional<DuesChange> settled = TAVORO_TRY(settled_dues_change(books, exit));
  const core::Amount owed =
      TAVORO_TRY(money_sub(account.owed, settled ? settled->salary : core::Amount{0}));
  const core::Amount left = TAVORO_TRY(money_sub(owed, paid));
  if (left == 0) return {};
  exit.warnings.push_back(
      overridable_warning(kFinalPeriodLeftApartCode, final_period_left_sentence(owed, paid, left)));
  return {};
}

std::string final_period_left_sentence(core::Amount owed, core::Amount paid, core::Amount left) {
  std::string text = "The final period's salary comes to " + core::format_amount_text(owed) +
                     " and the standing runs and final pay pay " + core::format_amount_text(paid) +
                     ": ";
  if (left > 0) {
    return text + "make the reversed run again, or pay " + core::format_amount_text(left) +
           " apart.";
  }
  return text + "recover " + core::format_amount_text(-left) + " apart.";
}

}  // namespace tavoro::db
