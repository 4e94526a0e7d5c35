// What a leaver must clear before going: stock issued and not returned, assets
// in their custody, salary advances with a balance, open staff requests, and
// the fixed offboarding items. Built afresh each time a draft is saved.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "db/assets/assets.hpp"
#include "db/base/store.hpp"
#include "db/hr/exits/exits.hpp"

namespace tavoro::db {

// The id comes from the exit and the source alone, so two items of one exit must never share a
// source, while a new title or amount leaves the id's key as it was. For exit E1 and source
// asset:A7 the key is exit-clearance|E1|asset:A7.
void open_clearance_item(std::vector<ClearanceItem>& items, std::string_view exit_id,
                         std::string_view source, std::string_view title,
                         std::optional<core::Amount> amount) {
  const std::string key = "exit-clearance|" + std::string(exit_id) + "|" + std::string(source);
  items.push_back(ClearanceItem{.id = core::stable_id(key),
                                .title = std::string(title),
                                .source = std::string(source),
                                .status = "open",
                                .amount = amount,
                                .note = ""});
}

core::Result<std::vector<AdvanceBalance>> outstanding_advances(BooksContext& books) {
  return salary_advance_balances(books, std::nullopt);
}

// Appends in a set order: stock, assets, advance, requests, then the items that need no lookup.
// The first read that fails ends the call with its error, so a caller gets the whole list or none
// of it.
core::Result<std::vector<ClearanceItem>> exit_clearance_items(BooksContext& books,
                                                              std::string_view exit_id,
                                                              const ExitInput& input) {
  std::vector<ClearanceItem> items;
  const SqlValue employee(input.employee_id);
  // Issues to the employee less what came back; moves under a sync claim that
  // lost never happened.
  const std::vector<RowMap> stock = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT s.item_id,s.request_id,i.name,SUM(CASE s.kind WHEN 'issue' THEN s.quantity "
      "WHEN 'return_in' THEN -s.quantity ELSE 0 END) AS held FROM stock_moves s "
      "JOIN stock_items i ON i.id=s.item_id LEFT JOIN doc_claims c ON c.id=s.claim_id "
      "WHERE s.employee_id=? AND s.date<=? AND COALESCE(c.standing,'pending')<>'lost' "
      "GROUP BY s.item_id,s.request_id HAVING held<>0 ORDER BY s.item_id,s.request_id",
      {employee, SqlValue(input.last_day)}));
  // An issue of 5 with 2 returned leaves held at 3 and opens a single item. The same item issued
  // under two requests gives two rows, so the request id is part of the source; without a request
  // the source ends in a bare colon.
  for (const RowMap& row : stock) {
    const std::string item = TAVORO_TRY(row_string(row, "item_id"));
    const std::optional<std::string> request = TAVORO_TRY(row_text(row, "request_id"));
    const std::string name = TAVORO_TRY(row_string(row, "name"));
    open_clearance_item(items, exit_id, "stock:" + item + ":" + request.value_or(""),
                        "Return " + name);
  }
  const std::vector<RowMap> assets = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id,tag FROM assets WHERE " +
          asset_holder_sql("assets.id", "assets.custodian_employee_id") + "=? ORDER BY tag,id",
      {employee}));
  for (const RowMap& row : assets) {
    const std::string asset = TAVORO_TRY(row_string(row, "id"));
    const std::string tag = TAVORO_TRY(row_string(row, "tag"));
    open_clearance_item(items, exit_id, "asset:" + asset, "Hand over asset " + tag);
  }
  const std::vector<AdvanceBalance> advances = TAVORO_TRY(outstanding_advances(books));
  for (const AdvanceBalance& advance : advances) {
    // The list is not narrowed to one employee, so this picks out the leaver and drops settled
    // balances. The source is a constant word, which works only while an employee has at most one
    // balance row; two would share an id.
    if (advance.employee_id != input.employee_id || advance.balance <= 0) continue;
    open_clearance_item(items, exit_id, "advance", "Review the salary advance balance",
                        advance.balance);
  }
  // Unlike stock, requests are not limited by the last day: one that is not cancelled, rejected or
  // fulfilled counts whenever it was created.
  const std::vector<RowMap> requests = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id FROM requests WHERE json_extract(data_json,'$.employeeId')=? AND status NOT IN "
      "('cancelled','rejected','fulfilled') ORDER BY created_at,id",
      {employee}));
  for (const RowMap& row : requests) {
    const std::string request = TAVORO_TRY(row_string(row, "id"));
    open_clearance_item(items, exit_id, "request:" + request, "Close the open staff request");
  }
  open_clearance_item(items, exit_id, "offboarding", "Complete the offboarding checklist");
  // Depends on the exit reason alone, whether or not a payee has been named yet.
  if (input.reason == ExitReason::Death) {
    open_clearance_item(items, exit_id, "succession_documents",
                        "Confirm the estate representative and succession documents");
  }
  return items;
}

}  // namespace tavoro::db
