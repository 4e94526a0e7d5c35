// What a settled exit's final period still leaves apart, read from the
// standing facts on every read: the salary the final period owes now, less
// what the standing runs and the standing final pay pay of it. A run the final
// pay counted and reversed since, and not made again, leaves its days apart.
#include <cstdint>
#include <variant>

#include "core/amount_text.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/payroll/hr_feed/final_month_pay.hpp"
#include "db/payroll/hr_feed/generated_input.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/items/pay_items.hpp"
#include "db/payroll/payroll_money.hpp"

namespace tavoro::db {

namespace {

// The leave and attendance of her earlier months that no standing line
// squares now: the final pay squared what stood at settlement, so only a run
// that carried a squaring and was reversed since leaves one, and it is said
// apart by month (a run made again squares it again).
core::Status note_squaring_left(BooksContext& books, Exit& exit, const HrEmployeeView& view) {
  PayrollRunContext run = TAVORO_TRY(effective_payroll_settings(books, *exit.payroll_run_id));
  // The final pay's own squaring counts as carried.
  run.id.clear();
  const std::vector<PayrollItem> items = TAVORO_TRY(hr_adjustment_items(books, run, view));
  for (const PayrollItem& item : items) {
    const core::Amount amount = TAVORO_TRY(payroll_item_amount(item));
    if (amount == 0) continue;
    const bool pays = item.definition.kind == PayItemKind::Earning;
    exit.warnings.push_back(overridable_warning(
        kFinalPeriodLeftApartCode,
        item.definition.name + " is carried by no standing run: " + (pays ? "pay " : "recover ") +
            core::format_amount_text(amount) + " apart."));
  }
  return {};
}

// Leave paid out before her last day that no standing line pays now: the
// final pay left to the regular line that held it, so only that line's run
// reversed since and not made again (or made again for a new spell, which
// pays none of the old one's leave) leaves it, said apart by its line.
core::Status note_leave_pay_left(BooksContext& books, Exit& exit, const HrEmployeeView& view) {
  PayrollRunContext run = TAVORO_TRY(effective_payroll_settings(books, *exit.payroll_run_id));
  // The final pay's own items count as paid, and nothing after her last day.
  run.id.clear();
  run.period_end = exit.input.last_day;
  std::vector<PayrollItem> items;
  TAVORO_TRY(add_encashment_items(books, run, view, items));
  for (const PayrollItem& item : items) {
    const core::Amount amount = TAVORO_TRY(payroll_item_amount(item));
    if (amount == 0) continue;
    exit.warnings.push_back(overridable_warning(
        kFinalPeriodLeftApartCode, item.definition.name + " is carried by no standing run: pay " +
                                       core::format_amount_text(amount) + " apart."));
  }
  return {};
}

}  // namespace

core::Status note_final_period_left(BooksContext& books, Exit& exit,
                                    const StandingFinalPayLine& final_line) {
  if (exit.status != ExitStatus::Settled || !exit.payroll_run_id) return {};
  HrEmployeeView view =
      TAVORO_TRY(load_hr_employee(books, exit.input.employee_id, exit.input.last_day));
  view.spell_end = exit.input.last_day;
  const FinalPeriodPay account = TAVORO_TRY(final_period_pay(books, view, exit.input.last_day));
  // A deduction taking back salary paid ahead counts against it; a final pay
  // of nil stands with no entry, read by its status.
  const core::Amount paid = TAVORO_TRY(money_add(account.paid, final_line.item("salary")));
  // A settlement over changed dues says apart how the salary moved before it;
  // this account says the rest, so that no amount is said twice.
  const std::optional<DuesChange> settled = TAVORO_TRY(settled_dues_change(books, exit));
  const core::Amount owed =
      TAVORO_TRY(money_sub(account.owed, settled ? settled->salary : core::Amount{0}));
  TAVORO_TRY(note_squaring_left(books, exit, view));
  TAVORO_TRY(note_leave_pay_left(books, exit, view));
  const core::Amount left = TAVORO_TRY(money_sub(owed, paid));
  if (left == 0) return {};
  const SqlValue reversed = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT EXISTS (SELECT 1 FROM payroll_runs r JOIN payroll_lines l ON l.run_id=r.id "
      "WHERE l.employee_id=? AND l.removed_at IS NULL AND r.reversal_entry_id IS NOT NULL "
      "AND r.period_start<=? AND r.period_end>=?)",
      {exit.input.employee_id, account.last, account.first}));
  const bool a_run_stands_reversed =
      std::holds_alternative<std::int64_t>(reversed) && std::get<std::int64_t>(reversed) != 0;
  exit.warnings.push_back(
      overridable_warning(kFinalPeriodLeftApartCode,
                          final_period_left_sentence(owed, paid, left, a_run_stands_reversed)));
  return {};
}

std::string final_period_left_sentence(core::Amount owed, core::Amount paid, core::Amount left,
                                       bool a_run_stands_reversed) {
  std::string text = "The final period's salary comes to " + core::format_amount_text(owed) +
                     " and the standing runs and final pay pay " + core::format_amount_text(paid) +
                     ": ";
  if (left > 0) {
    return text + (a_run_stands_reversed ? "make the reversed run again, or pay " : "pay ") +
           core::format_amount_text(left) + " apart.";
  }
  return text + "recover " + core::format_amount_text(-left) + " apart.";
}

}  // namespace tavoro::db
