/*
 * Turns an employee's enabled recovery and reimbursement rows into pay items, and stores the
 * definitions of such items when a line is written. Each row names a request; the installed side
 * supplies its live fulfilment, which together with the state of other payroll runs decides
 * whether an item is still due. The item id is built from the request id, so one request keeps one
 * id, and the run lookups search for that id in the stored line JSON. Working out what is due
 * writes nothing; saving definitions is a separate call.
 */
#include "db/payroll/items/request_pay_items.hpp"

#include <nlohmann/json.hpp>

#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

// Borrowed pointer, null until install_request_pay_side runs. The two item helpers below
// dereference it unchecked, so their caller has to test it first, as request_recovery_items does.
const RequestPaySide* g_side = nullptr;

// Another run, not reversed nor discarded, already carries the item on a line
// still in it.
core::Result<bool> item_in_other_run(BooksContext& books, std::string_view run_id,
                                     std::string_view item_id) {
  // The run being prepared is left out by its id, so a draft that already holds the item does not
  // count against itself here.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT 1 AS found FROM payroll_lines l JOIN payroll_runs r ON "
      "r.id=l.run_id,json_each(l.data_json,'$.input.items') j WHERE r.id<>? AND "
      "r.reversal_entry_id IS NULL AND r.status<>'discarded' AND l.removed_at IS NULL AND "
      "json_extract(j.value,'$.definition.id')=? LIMIT 1",
      {std::string(run_id), std::string(item_id)}));
  return row.has_value();
}

core::Status save_definition(BooksContext& books, const PayItemDefinition& definition) {
  const std::string text = TAVORO_TRY(write_pay_item_definition(definition));
  // The same request can be saved again by a later write, so a known id updates data_json in
  // place; a plain insert would fail on the conflict.
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO payroll_pay_items(id,data_json) VALUES(?,?) ON "
                         "CONFLICT(id) DO UPDATE SET data_json=excluded.data_json",
                         {definition.id, text}));
  return {};
}

core::Result<std::string> text_column(const RowMap& row, std::string_view column) {
  const std::optional<std::string> text = TAVORO_TRY(row_text(row, column));
  if (!text) return std::unexpected(core::storage_error());
  return *text;
}

core::Result<std::optional<PayrollItem>> recovery_item(BooksContext& books, const RowMap& row,
                                                       std::string_view run_id) {
  const std::string request_id = TAVORO_TRY(text_column(row, "request_id"));
  TAVORO_TRY(core::check_identifier(request_id));
  const std::string item_id = "request-" + request_id;
  // This lookup takes no run id, so a live run settles the item even if it is the run being
  // prepared. The item_in_other_run test further down also catches other runs that are not live
  // yet, such as a draft.
  const std::optional<std::string> live =
      TAVORO_TRY(find_live_payroll_run_for_item(books, item_id));
  if (live) return std::nullopt;
  const std::optional<RequestPayFulfilment> fulfilment =
      TAVORO_TRY(g_side->live_fulfilment(books, request_id));
  if (!fulfilment || fulfilment->returned) return std::nullopt;
  TAVORO_TRY(core::check_identifier(item_id));
  const bool elsewhere = TAVORO_TRY(item_in_other_run(books, run_id, item_id));
  if (elsewhere) return std::nullopt;
  // An empty list has to stop here, because front() on an empty vector is undefined.
  if (fulfilment->move_ids.empty()) return std::unexpected(core::storage_error());
  // The deduction goes to the counter account of the first move; later moves are not looked at.
  const std::optional<RowMap> move = TAVORO_TRY(
      query_first_row(books.connection, "SELECT counter_account_id FROM stock_moves WHERE id=?",
                      {fulfilment->move_ids.front()}));
  if (!move) return std::unexpected(core::storage_error());
  const std::string account = TAVORO_TRY(text_column(*move, "counter_account_id"));
  TAVORO_TRY(core::check_identifier(account));
  PayItemDefinition definition;
  definition.id = item_id;
  definition.name = "Unreturned staff items";
  definition.kind = PayItemKind::Deduction;
  definition.account_id = account;
  // The amount comes from the recovery row itself, whereas a reimbursement takes the fulfilment's
  // cost. It passes through safe_amount before it becomes the item's money.
  const std::int64_t amount = TAVORO_TRY(row_int(row, "amount"));
  const core::Amount checked = TAVORO_TRY(core::safe_amount(amount));
  return PayrollItem{std::move(definition), checked, 1000};
}

core::Result<std::optional<PayrollItem>> reimbursement_item(BooksContext& books, const RowMap& row,
                                                            std::string_view run_id) {
  const std::string request_id = TAVORO_TRY(text_column(row, "request_id"));
  TAVORO_TRY(core::check_identifier(request_id));
  const std::optional<RequestPayFulfilment> fulfilment =
      TAVORO_TRY(g_side->live_fulfilment(books, request_id));
  if (!fulfilment || fulfilment->paid) return std::nullopt;
  const std::string item_id = "claim-" + request_id;
  TAVORO_TRY(core::check_identifier(item_id));
  const bool elsewhere = TAVORO_TRY(item_in_other_run(books, run_id, item_id));
  if (elsewhere) return std::nullopt;
  PayItemDefinition definition;
  definition.id = item_id;
  definition.name = "Employee expense reimbursement";
  definition.kind = PayItemKind::Earning;
  // Repaying what the employee spent is not pay: it stays out of both levies.
  definition.shif = false;
  definition.ahl = false;
  definition.account_id = fulfilment->payable_account_id;
  return PayrollItem{std::move(definition), fulfilment->cost, 1000};
}

}  // namespace

core::Status save_request_pay_item_definitions(BooksContext& books,
                                               std::span<const PayrollItem> items) {
  for (const PayrollItem& item : items) {
    const std::string_view id = item.definition.id;
    // These prefixes must stay in step with the ids built in the two item helpers. Other items are
    // passed over, and a failed save ends the loop with the earlier ones already written.
    if (id.starts_with("request-") || id.starts_with("claim-")) {
      TAVORO_TRY(save_definition(books, item.definition));
    }
  }
  return {};
}

void install_request_pay_side(const RequestPaySide& side) {
  // Keeps the address, not a copy, so the object must outlive the later calls that use it.
  g_side = &side;
}

core::Result<std::optional<std::string>> find_live_payroll_run_for_item(BooksContext& books,
                                                                        std::string_view item_id) {
  // Two kinds of run count: one with a live payroll entry that refers back to it, and one with no
  // entry id that meets the TAVORO_RUN_STANDING condition. That macro is text pasted into the SQL,
  // so the strings around it must keep their spaces.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT r.id FROM payroll_lines l JOIN payroll_runs r ON "
      "r.id=l.run_id,json_each(l.data_json,'$.input.items') j WHERE r.reversal_entry_id IS NULL "
      "AND json_extract(j.value,'$.definition.id')=? AND (EXISTS(SELECT 1 FROM entries e JOIN "
      "entry_state s ON s.entry_id=e.id WHERE e.source='payroll' AND e.source_ref=r.id AND "
      "s.live=1) OR (r.entry_id IS NULL AND " TAVORO_RUN_STANDING ")) LIMIT 1",
      {std::string(item_id)}));
  if (!row) return std::nullopt;
  std::string id = TAVORO_TRY(text_column(*row, "id"));
  return id;
}

core::Result<std::vector<PayrollItem>> request_recovery_items(BooksContext& books,
                                                              std::string_view employee_id,
                                                              std::string_view run_id) {
  std::vector<PayrollItem> items;
  if (g_side == nullptr) return items;
  // Ordering by rowid gives the items a steady sequence from one load to the next.
  const std::vector<RowMap> recoveries = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT * FROM request_recoveries WHERE employee_id=? AND enabled=1 ORDER BY rowid",
      {std::string(employee_id)}));
  for (const RowMap& row : recoveries) {
    std::optional<PayrollItem> item = TAVORO_TRY(recovery_item(books, row, run_id));
    // An empty result means not due and is skipped, while an error on one row fails the whole
    // list.
    if (item) items.push_back(std::move(*item));
  }
  const std::vector<RowMap> reimbursements =
      TAVORO_TRY(query_all_rows(books.connection,
                                "SELECT request_id FROM request_reimbursements WHERE employee_id=? "
                                "AND enabled=1 ORDER BY rowid",
                                {std::string(employee_id)}));
  for (const RowMap& row : reimbursements) {
    std::optional<PayrollItem> item = TAVORO_TRY(reimbursement_item(books, row, run_id));
    if (item) items.push_back(std::move(*item));
  }
  return items;
}

core::Result<std::optional<RequestPayFulfilment>> request_live_fulfilment(
    BooksContext& books, std::string_view request_id) {
  if (!g_side) return std::optional<RequestPayFulfilment>();
  return g_side->live_fulfilment(books, request_id);
}

}  // namespace tavoro::db
