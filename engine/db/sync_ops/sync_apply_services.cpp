// syncApply and wfDrain: device sync applies the other devices' change sets by table name
// from just above the base, and its operations, which sit above every domain the
// apply reaches, lend it what only those domains know: the journal's chart, lock
// and chain, stock costing and numbering, the fiscal queue, document lines,
// payroll records, the refresh of employee records from their events, budget
// ranks and signed reconciliation snapshots.
#include "db/sync_ops/sync_apply_services.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/assets/assets.hpp"
#include "db/bank/reconciliation/signed_snapshot.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/company_update.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/journal/journal_post.hpp"
#include "db/budgets/budgets.hpp"
#include "db/ext/ext.hpp"
#include "db/hr/changes/employee_change.hpp"
#include "db/hr/employees/employee_store.hpp"
#include "db/hr/holidays/peer_leave_recount.hpp"
#include "db/hr/leave_ledger/leave_ledger.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/items/pay_items.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/runs/payroll_runs.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/purchases/orders/purchase_order_record.hpp"
#include "db/purchases/orders/purchase_orders.hpp"
#include "db/stock/moves/stock_move_rows.hpp"
#include "db/stock/stock.hpp"
#include "db/sync/apply/apply.hpp"
#include "db/tax_links/etims_outbox.hpp"
#include "db/workflows/workflow_session.hpp"
#include "db/workflows/workflows.hpp"

namespace tavoro::db {
namespace {

// Carries each listed account's archived flag instead of filtering on it, so whoever reads the
// context can tell an archived account from one that is absent. A failed account read ends the
// call with that error, never with a partly filled context.
core::Result<core::PostingContext> posting_context(BooksContext& books) {
  core::PostingContext posting;
  const std::vector<Account> accounts = TAVORO_TRY(list_accounts(books));
  for (const Account& account : accounts)
    posting.accounts.push_back({account.id, account.code, account.is_archived()});
  return posting;
}

// The volume check runs for every draft, while the lock date is consulted only when the caller
// passes locked as true. The lock check comes first, so a draft that would fail both is reported
// with the lock date's refusal.
core::Status check_local_posting(BooksContext& books, const core::JournalDraft& draft,
                                 bool locked) {
  if (locked) TAVORO_TRY(check_lock_date(books, draft.date));
  return check_journal_volume(books, draft);
}

// Guards one cell of the book: the value column of the company row in meta. A write to another
// table, key or column passes here without being looked at, so success from this function says
// nothing about such a write.
core::Status check_local_write(BooksContext& books, std::string_view table, std::string_view key,
                               std::string_view column, const SyncValue& value) {
  if (table != "meta" || key != kCompanyMetaKey || column != "value") return {};
  const auto* text = std::get_if<std::string>(&value);
  // The company record is held as text, so a synced value of another type is refused before the
  // replacement check, which needs a string to read.
  if (text == nullptr) return std::unexpected(core::invalid_input("Invalid synced value"));
  return check_company_replacement(books, *text);
}

// Sequence number and hash come out of a single read of the journal, so the pair describes the
// same entry. Reading them separately could pair one entry's number with another's hash.
core::Result<SyncChainHead> chain_head(BooksContext& books) {
  const JournalChainHead head = TAVORO_TRY(last_entry_seq_hash(books));
  return SyncChainHead{head.seq, head.hash};
}

// Derives a document's line rows from the input_json already stored on its own row, so that row
// must be written before this is called. Any table name other than "bills" is taken to mean
// purchase orders, which leaves the caller to pass only those two.
core::Status rebuild_document_lines(BooksContext& books, std::string_view table,
                                    std::string_view id) {
  // The table picks between two fixed statements and the id is bound as a parameter, so neither
  // argument ever becomes part of the SQL text.
  const std::string sql = table == "bills" ? "SELECT input_json FROM bills WHERE id=?"
                                           : "SELECT input_json FROM purchase_orders WHERE id=?";
  const SqlValue stored = TAVORO_TRY(query_scalar(books.connection, sql, {std::string(id)}));
  const auto* text = std::get_if<std::string>(&stored);
  // The input is read back from the book, not from a caller's argument, so a value that is not
  // text, does not parse or is not a valid document is reported as a storage error. The parser's
  // own refusal is dropped.
  if (text == nullptr) return std::unexpected(core::storage_error());
  const core::Json input = core::parse_json(*text);
  if (input.is_discarded()) return std::unexpected(core::storage_error());
  if (table == "bills") {
    auto bill = parse_bill_input(input);
    if (!bill) return std::unexpected(core::storage_error());
    return insert_bill_lines(books, id, *bill);
  }
  auto order = parse_purchase_order_input(input);
  if (!order) return std::unexpected(core::storage_error());
  return write_purchase_order_lines(books, id, *order);
}

// Answers only whether the text can be read as the record its table holds; the parsed value is
// thrown away. A false answer carries no reason, so the caller has to supply one.
bool payroll_record_reads(std::string_view table, std::string_view text) {
  if (table == "employees") return read_employee_input_text(text).has_value();
  if (table == "payroll_pay_items") return read_pay_item_definition_text(text).has_value();
  if (table == "payroll_lines") return deserialize_payroll_line(text).has_value();
  if (table == "payroll_payments") {
    const core::Json value = core::parse_json(text);
    // The discarded test has to come first: text that is not JSON parses to a discarded value, and
    // the short circuit keeps it from reaching the payment reader.
    return !value.is_discarded() && payroll_payment_input_from_json(value).has_value();
  }
  // A table with no reader above is not refused, so a new payroll table passes unread until it
  // gets a branch of its own.
  return true;
}

// Only an absent text gives the default SyncValue. A text that is present but empty still goes
// through as an empty string.
SyncValue optional_value(const std::optional<std::string>& text) {
  return text ? SyncValue(*text) : SyncValue();
}

// Produces the reconciliation's columns from the snapshot text itself, so the stored columns
// follow what the snapshot says. The status is the one column that arrives separately, and it must
// agree with the snapshot or nothing is returned.
core::Result<std::vector<std::pair<std::string, SyncValue>>> reconciliation_snapshot(
    std::string_view snapshot, std::string_view status) {
  // Both refusals below share this error, so a snapshot that cannot be read and one whose status
  // disagrees look the same to the caller.
  const core::EngineError refused = core::invalid_input("Invalid synced reconciliation");
  auto read = read_signed_snapshot_text(snapshot);
  if (!read) return std::unexpected(refused);
  const Reconciliation& record = read->reconciliation;
  // The enum value is used directly as an index, so the word table must keep the order of the
  // status enum. Reordering either one alone would compare and store the wrong word.
  const std::string_view word = kReconStatusWords[static_cast<std::size_t>(record.status)];
  if (word != status) return std::unexpected(refused);
  return std::vector<std::pair<std::string, SyncValue>>{
      {"status", std::string(word)},
      {"statement_balance", static_cast<std::int64_t>(record.statement_balance)},
      {"book_balance", static_cast<std::int64_t>(record.book_balance)},
      {"cleared_total", static_cast<std::int64_t>(record.cleared_total)},
      {"difference", static_cast<std::int64_t>(record.difference)},
      {"notes", record.notes},
      {"prepared_by", optional_value(record.prepared_by)},
      {"prepared_device", optional_value(record.prepared_device)},
      {"prepared_at", optional_value(record.prepared_at)},
      {"reviewed_by", optional_value(record.reviewed_by)},
      {"reviewed_device", optional_value(record.reviewed_device)},
      {"reviewed_at", optional_value(record.reviewed_at)},
  };
}

// A run of nothing is what this device's register gives with the run's own
// overrides: an asset it left out, or calculated at 0 while it depreciates here,
// makes it a run no local write makes.
core::Result<std::optional<std::string>> check_empty_depreciation_run(BooksContext& books,
                                                                      std::string_view period,
                                                                      std::string_view data) {
  using Reason = std::optional<std::string>;
  // There are three outcomes to keep apart: a text is the reason the run is refused, an empty
  // optional means it passes, and an error means the check itself could not be completed.
  const core::Json run = core::parse_json(data);
  if (!run.is_object() || !run.contains("items") || !run["items"].is_array())
    return Reason("A depreciation run: It does not read");
  DepreciationInput input{.period = std::string(period), .overrides = {}};
  for (const core::Json& item : run["items"]) {
    // Only an item with a text note counts as an override. Others are left for the preview to work
    // out: an asset listed at 0 without a note that would depreciate by 500 here makes the total
    // 500, and the run is refused below.
    if (!item.is_object() || !item.value("note", core::Json()).is_string()) continue;
    // A missing member becomes null here and fails the type test that follows. value() returns a
    // copy, and binding it to a const reference keeps that copy alive for the rest of the
    // iteration.
    const core::Json& asset = item.value("assetId", core::Json());
    const core::Json& amount = item.value("amount", core::Json());
    // The amount must be a JSON integer: 1500 is taken, while 1500.0 parses as a floating-point
    // number and refuses the whole run, not just the item.
    if (!asset.is_string() || !amount.is_number_integer())
      return Reason("A depreciation run: It does not read");
    input.overrides.push_back(DepreciationOverride{
        asset.get<std::string>(), amount.get<core::Amount>(), item["note"].get<std::string>()});
  }
  const auto preview = preview_depreciation(books, input);
  if (!preview) {
    // The register's own refusals (an override of an asset not here, or past
    // what it has left) say the run is not this device's.
    if (core::error_code(preview.error()) == "INVALID_INPUT")
      return Reason("A depreciation run: It names assets not here");
    // A failure other than INVALID_INPUT is no verdict on the run, so it goes up as an error
    // instead of becoming a reason to refuse it.
    return std::unexpected(preview.error());
  }
  if (preview->total != 0)
    return Reason("A depreciation run: It depreciates nothing where this device's assets do");
  return Reason();
}

// Rebuilds the arriving change as a pay event input with an empty note and has the employee change
// rules judge it. The hlc travels beside the input because the input has no place for it here.
core::Result<std::optional<std::string>> check_direct_pay_change(BooksContext& books,
                                                                 std::string_view employee_id,
                                                                 std::string_view effective_date,
                                                                 std::string_view data_json,
                                                                 std::string_view hlc) {
  core::Json data = core::parse_json(data_json);
  // Tested before the data is moved into the input below; after that move the local value no
  // longer holds the change.
  if (!data.is_object()) return std::optional<std::string>("A pay change that does not read");
  const EmployeeEventInput input{.employee_id = std::string(employee_id),
                                 .kind = EventKind::Pay,
                                 .effective_date = std::string(effective_date),
                                 .data = std::move(data),
                                 .note = {}};
  return check_peer_direct_pay_change(books, input, hlc);
}

// A set may bring an employee's events before the row, or delete the row.
core::Status refresh_synced_employee(BooksContext& books, std::string_view employee_id) {
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, "SELECT 1 AS held FROM employees WHERE id=?",
                                 {SqlValue(std::string(employee_id))}));
  // A missing row ends in success, so events that arrive ahead of their employee do not fail for
  // want of a record to refresh.
  if (!row) return {};
  return refresh_employee_record(books, employee_id);
}

// Collects the movement's columns by name, in whatever order they arrive. A column that is missing
// or of an unexpected type leaves its field at the default, and the result is then judged as a
// whole by check_peer_leave_movement.
core::Result<std::optional<std::string>> check_leave_movement(BooksContext& books,
                                                              const SyncOp& movement) {
  PeerLeaveMovement row;
  if (!movement.cols) return std::optional<std::string>("A leave movement that does not read");
  for (const auto& [column, value] : *movement.cols) {
    const auto* text = std::get_if<std::string>(&value);
    const auto* number = std::get_if<std::int64_t>(&value);
    // The one column read as an integer. If days_milli arrives as text it matches none of the
    // names tested below and is ignored.
    if (column == "days_milli" && number != nullptr) row.days_milli = *number;
    if (text == nullptr) continue;
    if (column == "employee_id") row.employee_id = *text;
    if (column == "type_id") row.type_id = *text;
    if (column == "kind") row.kind = *text;
    if (column == "effective_date") row.effective_date = *text;
    if (column == "leave_year") row.leave_year = *text;
    if (column == "reverses_id") row.reverses_id = *text;
  }
  return check_peer_leave_movement(books, row);
}

core::Result<core::Json> sync_apply_body(BooksContext& books, std::string_view,
                                         std::span<const core::Json> args) {
  const SyncApplyResult result =
      TAVORO_TRY(sync_apply_command(books, sync_apply_services(), argument_at(args, 0)));
  return sync_apply_result_json(result);
}

// Runs waiting in the book are taken forward by the workflow layer; a drain
// inside a drain, or while draining is held, moves nothing.
core::Result<core::Json> wf_drain_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json>) {
  RunQueueState& queue = books.state<WorkflowSession>().run_queue;
  const bool owed = std::exchange(queue.drain_owed, false);
  if (queue.draining || queue.drain_held) return core::Json(0);
  // An owed drain goes ahead even when no run id is queued in the session. Without one, an empty
  // queue answers 0 here.
  if (!owed && queue.pending_run_ids.empty()) return core::Json(0);
  const std::size_t moved = TAVORO_TRY(list_pending_runs(books));
  return core::Json(moved);
}

}  // namespace

// Built once, on the first call, and shared by every later caller as const. The functions capture
// nothing and those that need a book receive it as an argument, so one table serves any number of
// open books.
const SyncApplyServices& sync_apply_services() {
  static const SyncApplyServices kServices = [] {
    SyncApplyServices services;
    services.posting_context = posting_context;
    services.check_local_posting = check_local_posting;
    services.chain_head = chain_head;
    services.insert_entry = [](BooksContext& books, const core::SealedEntry& entry) {
      return insert_entry_rows(books, entry);
    };
    services.recompute_item_cost = [](BooksContext& books, std::string_view item) {
      return recompute_item_cost(books, item);
    };
    services.next_stock_move_seq = [](BooksContext& books) { return next_stock_move_seq(books); };
    services.next_etims_sequence = [](BooksContext& books) { return next_etims_sequence(books); };
    services.rebuild_document_lines = rebuild_document_lines;
    services.read_payroll_record = payroll_record_reads;
    services.refresh_employee_record = refresh_synced_employee;
    services.rebuild_ext_install = [](BooksContext& books, std::string_view ext_id) {
      return rebuild_ext_install(books, ext_id);
    };
    services.check_ext_version = check_synced_ext_version;
    services.check_xr_transition = check_synced_xr_transition;
    services.rebuild_xr_record = refresh_synced_xr_record;
    services.check_xr_record_edit = check_synced_xr_edit;
    services.repair_xr_unique_values = repair_synced_xr_unique;
    services.check_run_row = check_synced_run_row;
    services.check_approval_step = [](BooksContext& books, const ApprovalStepFacts& facts) {
      return check_peer_approval_step(books, facts.doc_kind, facts.doc_id, facts.submission_id,
                                      facts.step, facts.actor_id, facts.hlc, facts.claim_id);
    };
    services.check_approved_document = [](BooksContext& books, std::string_view kind,
                                          std::string_view document_id) {
      return check_peer_approved_document(books, kind, document_id);
    };
    services.check_decided_status = [](BooksContext& books, std::string_view kind,
                                       std::string_view document_id, bool without_submission) {
      return check_peer_decided_status(books, kind, document_id, without_submission);
    };
    services.policy_holds = [](BooksContext& books, std::string_view kind, std::int64_t amount,
                               const std::optional<std::string>& branch, std::string_view hlc) {
      return peer_policy_holds(books, kind, amount, branch, hlc);
    };
    services.check_leave_movement = check_leave_movement;
    services.check_empty_depreciation_run = check_empty_depreciation_run;
    services.check_direct_pay_change = check_direct_pay_change;
    services.check_local_write = check_local_write;
    // Takes no book, unlike its neighbours: the choice is made from the arriving and stored texts
    // handed in.
    services.budget_replaces = [](std::string_view arriving, std::string_view stored) {
      return synced_budget_replaces(arriving, stored);
    };
    services.reconciliation_snapshot = reconciliation_snapshot;
    // Its rows are the same wherever the same rows are held, so no claim
    // decides them.
    services.recount_leave = [](BooksContext& books, const std::set<std::string>& requests,
                                const std::set<std::string>& dates) -> core::Status {
      // Whatever the recount returns on success is dropped; only its failure reaches the apply.
      TAVORO_TRY(recount_leave_after_peer_changes(books, requests, dates));
      return {};
    };
    return services;
  }();
  return kServices;
}

std::span<const BindingTable> sync_apply_bindings() {
  // syncApply is bound through sync_owner_body while wfDrain is bound directly. Both arrays are
  // static because the returned span still points into them after this function returns.
  static constexpr MethodBinding kBindings[] = {{"syncApply", sync_owner_body<sync_apply_body>},
                                                {"wfDrain", wf_drain_body}};
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
