// What a recording decides beyond its own run: the months of pay of each
// person on it, the days of a leaver's final period, the leave a final pay
// pays out and the shillings of an advance. Another device may decide the same
// apart (a final pay, another run, a pay-out of leave) without holding the
// documents this one holds, and the two only meet as a sync conflict when both
// writes claim the same keys.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/payroll/hr_feed/final_month_pay.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll/runs/payroll_recording.hpp"
#include "db/payroll/supplementary/final_pay_run.hpp"

namespace tavoro::db {
namespace {

core::Result<bool> recovers_advance(const PayrollLine& line) {
  for (const PayrollItem& item : line.input.items) {
    if (item.definition.kind != PayItemKind::Deduction ||
        item.definition.treatment != PayItemTreatment::Advance) {
      continue;
    }
    const core::Amount amount = TAVORO_TRY(payroll_item_amount(item));
    if (amount > 0) return true;
  }
  return false;
}

// Every standing advance of the employee: recoveries are taken from what the
// employee owes over all of them, so a recovery decides each.
core::Status claim_advances(BooksContext& books, std::string_view employee_id) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id FROM payroll_advances WHERE employee_id=? AND reversal_entry_id IS NULL "
      "ORDER BY id",
      {std::string(employee_id)}));
  for (const RowMap& row : rows) {
    const std::string id = TAVORO_TRY(row_string(row, "id"));
    const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Payroll, id));
    TAVORO_TRY(add_claim_doc(books, key));
  }
  return {};
}

// A line that settles an exit's dues pays out the leave they froze.
bool pays_final_dues(const PayrollLine& line) {
  return std::ranges::any_of(line.input.items, [](const PayrollItem& item) {
    return item.definition.id.starts_with("exit:");
  });
}

// The exit and the final period's months are claimed when the run's period
// reaches into the final period, whatever the line then pays of those days: a
// final pay made apart counts on the same days.
core::Status claim_final_period(BooksContext& books, const PayrollRun& run, const LiveExit& exit) {
  const HrEmployeeView view = TAVORO_TRY(load_hr_employee(books, exit.employee_id, exit.last_day));
  const std::string first = TAVORO_TRY(final_period_first(view, exit.last_day));
  if (run.period_end < first || run.period_start > exit.last_day) return {};
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Exit, exit.id));
  TAVORO_TRY(add_claim_doc(books, key));
  return claim_pay_days(books, exit.employee_id, first, exit.last_day);
}

}  // namespace

core::Status claim_decided_documents(BooksContext& books, const PayrollRun& run) {
  std::set<std::string, std::less<>> employees;
  for (const PayrollLine& line : run.lines) {
    employees.insert(line.employee.id);
    TAVORO_TRY(claim_pay_days(books, line.employee.id, run.period_start, run.period_end));
    if (pays_final_dues(line)) {
      const std::string leave = TAVORO_TRY(leave_pay_claim_key(line.employee.id));
      TAVORO_TRY(add_claim_doc(books, leave));
    }
    const bool recovers = TAVORO_TRY(recovers_advance(line));
    if (recovers) TAVORO_TRY(claim_advances(books, line.employee.id));
  }
  const std::vector<LiveExit> exits = TAVORO_TRY(live_exits_from(books, run.period_start));
  for (const LiveExit& exit : exits) {
    if (employees.contains(exit.employee_id)) TAVORO_TRY(claim_final_period(books, run, exit));
  }
  return {};
}

}  // namespace tavoro::db
