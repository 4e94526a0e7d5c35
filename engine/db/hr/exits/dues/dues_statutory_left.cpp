// The statutory dues of a settled exit read from what stands: the notice pay,
// severance and service pay its terms come to as the books stand now, beside
// what the standing final pay's own line pays of them. A fact that moved them
// after settlement (a pay change made on a device that did not yet hold it,
// service counted from another day) is said apart with its figure, never
// left at what the settlement kept.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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

core::Result<std::vector<FinalPayItemPaid>> standing_final_pay_items(BooksContext& books,
                                                                     const Exit& exit) {
  std::vector<FinalPayItemPaid> out;
  if (!exit.payroll_run_id) return out;
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT coalesce(json_extract(i.value,'$.definition.id'),'') AS id,"
      "coalesce(json_extract(i.value,'$.definition.kind'),'') AS kind,"
      "coalesce(json_extract(l.data_json,'$.itemAmounts['||i.key||']'),0) AS amount FROM "
      "payroll_runs r "
      "JOIN payroll_lines l ON l.run_id=r.id AND l.employee_id=? CROSS JOIN "
      "json_each(l.data_json,'$.input.items') i WHERE r.id=? AND " TAVORO_RUN_STANDING
      " AND l.removed_at IS NULL",
      {exit.input.employee_id, *exit.payroll_run_id}));
  for (const RowMap& row : rows) {
    std::string id = TAVORO_TRY(row_string(row, "id"));
    const std::string kind = TAVORO_TRY(row_string(row, "kind"));
    const std::int64_t amount = TAVORO_TRY(row_int(row, "amount"));
    out.push_back({.id = std::move(id), .deduction = kind == "deduction", .amount = amount});
  }
  return out;
}

core::Result<core::Amount> standing_final_pay_item(BooksContext& books, const Exit& exit,
                                                   std::string_view item) {
  const std::string id = "exit:" + exit.id + ":" + std::string(item);
  core::Amount total = 0;
  const std::vector<FinalPayItemPaid> items = TAVORO_TRY(standing_final_pay_items(books, exit));
  for (const FinalPayItemPaid& paid : items) {
    if (paid.id != id) continue;
    total = TAVORO_TRY(money_add(total, paid.deduction ? -paid.amount : paid.amount));
  }
  return total;
}

core::Result<StatutoryDuesLeft> statutory_dues_left(BooksContext& books, const Exit& exit,
                                                    const FinalDues& now) {
  StatutoryDuesLeft out;
  for (const DuesLine* line : {&now.notice_pay, &now.severance, &now.service_pay}) {
    out.owed = TAVORO_TRY(money_add(out.owed, line->amount));
  }
  for (const std::string_view item : kStatutoryItems) {
    const core::Amount paid = TAVORO_TRY(standing_final_pay_item(books, exit, item));
    out.paid = TAVORO_TRY(money_add(out.paid, paid));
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
