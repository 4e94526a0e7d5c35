// The statutory dues of a settled exit read from what stands: the notice pay,
// severance and service pay its terms come to as the books stand now, beside
// what the standing final pay's own line pays of them. A fact that moved them
// after settlement (a pay change made on a device that did not yet hold it,
// service counted from another day) is said apart with its figure, never
// left at what the settlement kept.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kStatutoryItems[] = {"notice_pay", "severance", "service_pay"};

}  // namespace

core::Amount StandingFinalPayLine::item(std::string_view name) const {
  const auto found = items.find(name);
  return found == items.end() ? core::Amount{0} : found->second;
}

core::Result<StandingFinalPayLine> standing_final_pay_line(BooksContext& books, const Exit& exit) {
  StandingFinalPayLine out;
  if (!exit.payroll_run_id) return out;
  // A row for each of the line's items, and one for a line that holds none.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT l.id AS line,json_extract(i.value,'$.definition.id') AS item,"
      "json_extract(i.value,'$.definition.kind') AS kind,"
      "json_extract(l.data_json,'$.itemAmounts['||i.key||']') AS amount FROM payroll_runs r "
      "JOIN payroll_lines l ON l.run_id=r.id AND l.employee_id=? LEFT JOIN "
      "json_each(l.data_json,'$.input.items') i WHERE r.id=? AND " TAVORO_RUN_STANDING
      " AND l.removed_at IS NULL",
      {exit.input.employee_id, *exit.payroll_run_id}));
  const std::string prefix = "exit:" + exit.id + ":";
  for (const RowMap& row : rows) {
    if (!out.line_id) out.line_id = TAVORO_TRY(row_string(row, "line"));
    const std::optional<std::string> item = TAVORO_TRY(row_text(row, "item"));
    if (!item || !item->starts_with(prefix)) continue;
    const std::string kind = TAVORO_TRY(row_string(row, "kind"));
    const std::int64_t amount = TAVORO_TRY(row_int(row, "amount"));
    core::Amount& total = out.items[item->substr(prefix.size())];
    total = TAVORO_TRY(money_add(total, kind == "deduction" ? -amount : amount));
  }
  return out;
}

core::Result<StatutoryDuesLeft> statutory_dues_left(const FinalDues& now,
                                                    const StandingFinalPayLine& final_line) {
  StatutoryDuesLeft out;
  for (const DuesLine* line : {&now.notice_pay, &now.severance, &now.service_pay}) {
    out.owed = TAVORO_TRY(money_add(out.owed, line->amount));
  }
  for (const std::string_view item : kStatutoryItems) {
    out.paid = TAVORO_TRY(money_add(out.paid, final_line.item(item)));
  }
  return out;
}

core::Result<core::Amount> statutory_dues_moved(const FinalDues& frozen, const FinalDues& now) {
  core::Wide moved = 0;
  moved += core::Wide{now.notice_pay.amount} - frozen.notice_pay.amount;
  moved += core::Wide{now.severance.amount} - frozen.severance.amount;
  moved += core::Wide{now.service_pay.amount} - frozen.service_pay.amount;
  return core::safe_amount(moved);
}

}  // namespace tavoro::db
