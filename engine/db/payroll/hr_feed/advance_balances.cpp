/*
 * Works out what is left to recover of an employee's salary advances. The posted balance comes
 * from one query and the recoveries that unrecorded runs already plan come from their stored
 * lines; advance_left_to_recover takes the second from the first. Nothing is written, and a failed
 * read is returned as an error instead of counting as zero.
 */
#include "db/payroll/hr_feed/advance_balances.hpp"

#include <algorithm>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/payments/salary_advances.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {

core::Result<std::optional<SalaryAdvanceBalance>> salary_advance_balance(
    BooksContext& books, std::string_view employee_id) {
  const std::vector<AdvanceBalance> balances =
      TAVORO_TRY(salary_advance_balances(books, std::string(employee_id)));
  // The empty optional is a successful result, so callers can tell no balance from a failed read.
  if (balances.empty()) return std::optional<SalaryAdvanceBalance>();
  return SalaryAdvanceBalance{.outstanding = balances.front().balance,
                              .recovery_per_run = balances.front().recover_per_run};
}

// The employee's lines of the other runs not yet recorded nor discarded.
constexpr std::string_view kDraftLinesSql =
    "SELECT l.data_json FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id "
    "WHERE l.employee_id=? AND r.id<>? AND NOT " TAVORO_RUN_RECORDED
    " AND r.status<>'discarded' "
    "AND l.removed_at IS NULL AND (?3 IS NULL OR r.period_end<?3)";

core::Result<core::Amount> advance_planned_elsewhere(
    BooksContext& books, std::string_view employee_id, std::string_view run_id,
    std::optional<std::string_view> ending_before) {
  core::Amount planned = 0;
  // The two plain placeholders take the employee and the run, and ?3 takes the date for both of
  // its uses. A null date makes the period test true for every run; a given date is compared
  // strictly, so a run ending on that very day is left out.
  TAVORO_TRY(query_each_row(books.connection, kDraftLinesSql,
                            {SqlValue(std::string(employee_id)), SqlValue(std::string(run_id)),
                             ending_before ? SqlValue(std::string(*ending_before)) : SqlValue()},
                            [&](RowMap&& row) -> core::Result<RowFlow> {
                              const std::string_view text = TAVORO_TRY(row_str(row, "data_json"));
                              const PayrollLine line = TAVORO_TRY(deserialize_payroll_line(text));
                              for (const PayrollItem& item : line.input.items) {
                                // Both tests must hold: a deduction of another treatment does not
                                // reduce an advance.
                                if (item.definition.kind != PayItemKind::Deduction ||
                                    item.definition.treatment != PayItemTreatment::Advance) {
                                  continue;
                                }
                                const core::Amount amount = TAVORO_TRY(payroll_item_amount(item));
                                planned = TAVORO_TRY(money_add(planned, amount));
                              }
                              return RowFlow::Continue;
                            }));
  return planned;
}

core::Result<core::Amount> advance_left_to_recover(BooksContext& books,
                                                   std::string_view employee_id,
                                                   std::string_view run_id,
                                                   std::string_view final_period_first) {
  const std::optional<SalaryAdvanceBalance> balance =
      TAVORO_TRY(salary_advance_balance(books, employee_id));
  // Without a balance there is nothing to recover, so the other runs' lines are not read.
  if (!balance) return core::Amount{0};
  const core::Amount elsewhere =
      TAVORO_TRY(advance_planned_elsewhere(books, employee_id, run_id, final_period_first));
  // Other runs may plan more than is owed: 500 outstanding with 600 planned gives -100, returned
  // as 0.
  return std::max<core::Amount>(balance->outstanding - elsewhere, 0);
}

}  // namespace tavoro::db
