// Stock moved between two locations and manual journals. A transfer is always
// planned whole, dispatch and receipt in one step, so that each leg is a record
// of its own that its undo reverses, the receipt first.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "changes/preview_record.hpp"
#include "core/json_lookup.hpp"
#include "core/result.hpp"
#include "db/ai/plan/block_operations.hpp"
#include "db/ai/plan/planner_lookups.hpp"

namespace tavoro::db {

using core::json_member_or_null;

core::Status plan_stock_transfer(PlannerContext& context, const core::Json& op) {
  const core::Json lines = TAVORO_TRY(require_line_list(op, "lines"));
  core::Json moved = core::Json::array();
  // The stock of the items moved, not of every item the book holds.
  core::Json items = core::Json::array();
  for (const core::Json& line : lines) {
    const double quantity = TAVORO_TRY(plan_quantity(line));
    const core::Json item = json_member_or_null(line, "itemId");
    if (item.is_string() && std::ranges::find(items, item) == items.end()) items.push_back(item);
    moved.push_back(core::Json{{"itemId", item}, {"quantity", quantity}});
  }
  TAVORO_TRY(plan_read(context, "stockByLocation", {core::Json{{"itemIds", std::move(items)}}}));
  const std::size_t step = TAVORO_TRY(
      push_plan_step(context, "aiTransferStock",
                     {core::Json{{"fromLocationId", json_member_or_null(op, "fromLocationId")},
                                 {"toLocationId", json_member_or_null(op, "toLocationId")},
                                 {"date", json_member_or_null(op, "date")},
                                 {"lines", std::move(moved)},
                                 {"note", json_member_or_null(op, "note")}}}));
  push_undo_created(context, step, "stock_transfer_events", "aiUndoStockTransferEvent");
  push_preview_line(context, "Transfer stock", std::nullopt,
                    "Record dispatch and receipt between the selected locations");
  return {};
}

// postEntry either posts the journal or sends it for approval, so the step has
// an undo entry for each: only the row it made is found when undoing.
core::Status plan_journal_create(PlannerContext& context, const core::Json& op) {
  const core::Json lines = TAVORO_TRY(require_line_list(op, "lines"));
  TAVORO_TRY(plan_read(context, "listAccounts", records_of(member_texts(lines, "accountId"))));
  core::Json entry_lines = core::Json::array();
  for (const core::Json& line : lines) {
    const core::Amount amount = TAVORO_TRY(plan_money(line, "amount"));
    entry_lines.push_back(core::Json{{"accountId", json_member_or_null(line, "accountId")},
                                     {"amount", amount},
                                     {"contactId", json_member_or_null(line, "contactId")},
                                     {"memo", json_member_or_null(line, "memo")},
                                     {"dims", plan_dims(json_member_or_null(line, "dims"))}});
  }
  const std::size_t step =
      TAVORO_TRY(push_plan_step(context, "postEntry",
                                {core::Json{{"date", json_member_or_null(op, "date")},
                                            {"memo", json_member_or_null(op, "memo")},
                                            {"source", "manual"},
                                            {"lines", std::move(entry_lines)}},
                                 plan_dims(json_member_or_null(op, "dims"))}));
  push_undo_created(context, step, "entries", "reverseEntry");
  push_undo_created(context, step, "approval_journals", "discardApprovalJournal");
  push_preview_line(context, "Record manual journal", std::nullopt,
                    "Balanced by the engine; follows the saved approval route");
  return {};
}

}  // namespace tavoro::db
