// A peer's insert of a row that records a consequence goes in only with its
// cause: the exit an exit event records, the request a leave taken books, the
// submission an approval step decides, the approval that what a held journal,
// credit note or stock adjustment made follows. A row whose cause is not here
// yet waits in the quarantine with the change itself, is listed to the owner,
// and goes in at the end of the set that brings its cause; one device's forged
// row never moves this device's books.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/sync/apply/apply.hpp"

namespace tavoro::db {
namespace {

using Reason = std::optional<std::string>;

// The reads of the causes, each by its key, so a check never scans a large
// table: the plan test reads the plan of every one.
constexpr std::string_view kExitOfEvent = "SELECT employee_id,status FROM exits WHERE id=?";
constexpr std::string_view kExitApprovalOfEvent =
    "SELECT 1 FROM exit_actions WHERE exit_id=? AND kind='approved' AND "
    "json_extract(data_json,'$.eventId')=?";
constexpr std::string_view kExitStatus = "SELECT status FROM exits WHERE id=?";
constexpr std::string_view kExitDecisionApproving =
    "SELECT 1 FROM approvals WHERE doc_kind='exit' AND doc_id=? AND "
    "status='approved'";
constexpr std::string_view kEarlierExit =
    "SELECT 1 FROM employee_events WHERE employee_id=? AND kind='exit' AND "
    "effective_date<?";
constexpr std::string_view kHeldChange =
    "SELECT 1 FROM employee_changes WHERE id=? AND employee_id=? AND kind=?";
constexpr std::string_view kLeaveRequest =
    "SELECT employee_id,status FROM leave_requests WHERE id=?";
constexpr std::string_view kRequestFulfilment =
    "SELECT 1 FROM request_events WHERE request_id=? AND kind='fulfil' AND "
    "json_extract(data_json,'$.fulfilment.id')=?";
constexpr std::string_view kEntryHere = "SELECT 1 FROM entries WHERE id=?";
constexpr std::string_view kRequestPayment =
    "SELECT 1 FROM request_events WHERE id=? AND request_id=? AND kind='pay'";
constexpr std::string_view kStockRequestLine =
    "SELECT 1 FROM requests r JOIN request_lines l ON l.request_id=r.id AND "
    "l.line_no=? WHERE r.id=? AND r.kind='stock' AND l.item_id=? AND "
    "l.quantity=?";
constexpr std::string_view kBatchMoveFits =
    "SELECT (m.kind IN ('purchase','import','return_in','adjust_in',"
    "'transfer_in'))=(?3>0) AS along,abs(?3)<=m.quantity-(SELECT "
    "COALESCE(SUM(abs(o.quantity)),0) FROM stock_batch_moves o WHERE "
    "o.move_id=m.id)+0.0005 AS fits FROM stock_moves m JOIN stock_batches b ON "
    "b.item_id=m.item_id AND b.id=?1 WHERE m.id=?2";
constexpr std::string_view kAssetPolicy =
    "SELECT json_extract(data,'$.policy.costAccount') AS account,"
    "json_extract(data,'$.input.cost') AS cost,json_extract(data,"
    "'$.input.openingDepreciation') AS opening,json_extract(data,"
    "'$.input.billLineReference') AS bill_line FROM assets WHERE id=?";
// The bill line an asset was bought on, posted by its bill's entry on the
// asset's cost account, for its amount net of VAT (what the asset's cost is).
constexpr std::string_view kBillLineOfAddition =
    "SELECT 1 FROM bill_lines l JOIN bills b ON b.id=l.bill_id WHERE l.id=?1 AND b.entry_id=?2 "
    "AND l.account_id=?3 AND l.net=?4";
constexpr std::string_view kRunShareOfAsset =
    "SELECT 1 FROM entries e JOIN asset_runs r ON r.period=substr(e.date,1,7) "
    "AND r.entry_id=e.id,json_each(r.data,'$.items') i WHERE e.id=? AND "
    "json_extract(i.value,'$.assetId')=? AND json_extract(i.value,"
    "'$.amount')=? AND json_extract(i.value,'$.branch') IS ?";
constexpr std::string_view kAssetAdded =
    "SELECT 1 FROM asset_events WHERE asset_id=? AND kind='addition'";
constexpr std::string_view kAdditionEntry =
    "SELECT 1 FROM asset_events WHERE asset_id=? AND kind='addition' AND entry_id=?";
constexpr std::string_view kEntryPostsAccount =
    "SELECT 1 FROM entry_lines WHERE entry_id=? AND account_id=?";
// An asset of no branch has its lines posted on the branch the posting fills
// in (the document's default), so only a branch the event names must match.
constexpr std::string_view kEntryPostsLine =
    "SELECT 1 FROM entry_lines WHERE entry_id=?1 AND account_id=?2 AND amount=?3 "
    "AND (branch_id IS ?4 OR ?4 IS NULL)";
constexpr std::string_view kDepreciationClaim =
    "SELECT 1 FROM doc_claims WHERE id=? AND action='depreciation'";
constexpr std::string_view kEmptyRun =
    "SELECT 1 WHERE json_extract(?1,'$.total')=0 AND json_extract(?1,"
    "'$.period')=?2";
constexpr std::string_view kMonthsDepreciationEntry =
    "SELECT 1 FROM entries e WHERE e.id=?1 AND e.memo='Book depreciation '||?2 "
    "AND e.date=json_extract(?3,'$.date') AND json_extract(?3,'$.period')=?2 "
    "AND (SELECT SUM(l.amount) FROM entry_lines l WHERE l.entry_id=e.id AND "
    "l.amount>0)=json_extract(?3,'$.total')";
constexpr std::string_view kSwapAgreed =
    "SELECT 1 FROM shift_swap_decisions WHERE swap_id=? AND status='accepted'";
constexpr std::string_view kSwapSentForApproval =
    "SELECT 1 FROM approval_submissions WHERE id=? AND policy_json IS NOT NULL "
    "AND policy_json<>'null'";
constexpr std::string_view kSwapRejected =
    "SELECT 1 FROM approvals WHERE doc_kind='shift_swap' AND doc_id=? AND "
    "status='rejected' AND actor_id=?";
// The swap's parties: the requester's login and the colleague's linked one.
constexpr std::string_view kSwapParties =
    "SELECT s.requester_user_id AS requester,e.user_id AS colleague FROM shift_swaps s LEFT "
    "JOIN employees e ON e.id=s.colleague_employee_id WHERE s.id=?";
// The approval that approved the swap at its last step, by whom.
constexpr std::string_view kSwapApprovedBy =
    "SELECT 1 FROM approval_submissions s,approvals a WHERE s.id=?1 AND a.doc_kind='shift_swap' "
    "AND a.doc_id=?2 AND a.submission_id=s.submission_id AND a.status='approved' AND "
    "a.step=json_array_length(s.policy_json,'$.steps') AND a.actor_id=?3";

const SyncValue* cause_column(const SyncOp& change, std::string_view name) {
  if (!change.cols) return nullptr;
  for (const auto& [column, value] : *change.cols) {
    if (column == name) return &value;
  }
  return nullptr;
}

std::string cause_text(const SyncOp& change, std::string_view name) {
  const SyncValue* value = cause_column(change, name);
  const auto* text = value == nullptr ? nullptr : std::get_if<std::string>(value);
  return text == nullptr ? std::string() : *text;
}

// A member of the row's JSON column, as text; empty when it has none.
std::string cause_json_text(const SyncOp& change, std::string_view column,
                            std::string_view member) {
  const core::Json data = core::Json::parse(cause_text(change, column), nullptr, false);
  if (!data.is_object()) return {};
  const auto found = data.find(member);
  return found != data.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string change_id(const SyncOp& change) {
  const auto* id = change.pk.empty() ? nullptr : std::get_if<std::string>(&change.pk.front());
  return id == nullptr ? std::string() : *id;
}

core::Result<bool> found(Connection& connection, std::string_view sql, SqlParams params) {
  const SqlValue value = TAVORO_TRY(query_scalar(connection, sql, std::move(params)));
  return !std::holds_alternative<std::monostate>(value);
}

core::Result<bool> held_here(Connection& connection, const SyncTable& table, const SyncOp& change) {
  std::string clause;
  for (std::size_t i = 0; i < table.key_columns.size(); ++i) {
    if (i > 0) clause += " AND ";
    clause += quote_identifier(table.key_columns[i]) + "=?";
  }
  const std::vector<SqlValue> key(change.pk.begin(), change.pk.end());
  return found(connection, "SELECT 1 FROM " + quote_identifier(table.name) + " WHERE " + clause,
               key);
}

// The exit an exit event, or a leave settlement of an exit, records: the
// employee's own, and approved or settled since. An exit another device moved
// back meanwhile (a cancellation that won, a reopening) still shows in its
// history the approval that wrote this very event.
// The document standing approved at its last step, or needing no approval; why
// not, after what waits for it, otherwise.
core::Result<Reason> approval_of(BooksContext& ctx, const SyncApplyServices& services,
                                 std::string_view kind, const std::string& document_id,
                                 const std::string& waiting) {
  if (!services.check_approved_document) return std::unexpected(core::storage_error());
  Reason reason = TAVORO_TRY(services.check_approved_document(ctx, kind, document_id));
  if (reason) return Reason(waiting + ": " + *reason);
  return Reason();
}

core::Result<Reason> check_exit_cause(BooksContext& ctx, std::string_view exit_id,
                                      const std::string& employee_id, std::string_view event_id) {
  if (exit_id.empty()) return Reason("Names no exit");
  const std::optional<RowMap> exit =
      TAVORO_TRY(query_first_row(ctx.connection, kExitOfEvent, {std::string(exit_id)}));
  if (!exit) return Reason("Its exit is not on this device");
  const std::string_view employee = TAVORO_TRY(row_str(*exit, "employee_id"));
  if (employee != employee_id) return Reason("Its exit is another employee's");
  const std::string_view status = TAVORO_TRY(row_str(*exit, "status"));
  if (status == "approved" || status == "settled") return Reason();
  if (!event_id.empty()) {
    const bool approved_it = TAVORO_TRY(
        found(ctx.connection, kExitApprovalOfEvent, {std::string(exit_id), std::string(event_id)}));
    if (approved_it) return Reason();
  }
  return Reason("Its exit is not approved");
}

// An exit's approval in its history follows the exit's approval: the exit
// approved, or a decision approving it (one a cancellation that won has since
// withdrawn included).
core::Result<Reason> check_exit_action(BooksContext& ctx, const SyncOp& change) {
  if (cause_text(change, "kind") != "approved") return Reason();
  const std::string exit_id = cause_text(change, "exit_id");
  const SqlValue status = TAVORO_TRY(query_scalar(ctx.connection, kExitStatus, {exit_id}));
  const auto* text = std::get_if<std::string>(&status);
  if (text == nullptr) return Reason("An exit's approval: Its exit is not on this device");
  if (*text == "approved" || *text == "settled") return Reason();
  const bool decided = TAVORO_TRY(found(ctx.connection, kExitDecisionApproving, {exit_id}));
  if (!decided) return Reason("An exit's approval: Its exit is not approved");
  return Reason();
}

// An exit records the exit's approval; a rehire follows an exit of the same
// employee; a change held for approval follows that change's approval, and a
// pay change recorded at once is one no approval policy held.
// The other kinds are HR's own records of what is true from a date.
core::Result<Reason> check_employee_event(BooksContext& ctx, const SyncApplyServices& services,
                                          const SyncOp& change) {
  const std::string kind = cause_text(change, "kind");
  const std::string employee = cause_text(change, "employee_id");
  const std::string id = change_id(change);
  if (kind == "exit") {
    const std::string exit_id = cause_json_text(change, "data_json", "exitId");
    Reason reason = TAVORO_TRY(check_exit_cause(ctx, exit_id, employee, id));
    if (reason) return Reason("An exit event: " + *reason);
    return Reason();
  }
  if (kind == "rehire") {
    const bool left = TAVORO_TRY(
        found(ctx.connection, kEarlierExit, {employee, cause_text(change, "effective_date")}));
    if (!left) return Reason("A rehire of an employee who has not left");
    return Reason();
  }
  constexpr std::string_view kHeldPrefix = "approval|employee_change|";
  const std::string approval = cause_text(change, "approval_id");
  if (approval.empty() && kind == "pay") {
    // Recorded at once: only where no approval policy held it.
    if (!services.check_direct_pay_change) return std::unexpected(core::storage_error());
    return services.check_direct_pay_change(ctx, employee, cause_text(change, "effective_date"),
                                            cause_text(change, "data_json"), change.hlc);
  }
  if (!approval.starts_with(kHeldPrefix)) {
    if (approval.empty()) return Reason();
    return Reason("A " + kind + " change naming an approval this device does not make");
  }
  // The change is marked applied only after the event, naming it, so the
  // change's approval decides.
  const std::string held_id = approval.substr(kHeldPrefix.size());
  const bool held = TAVORO_TRY(found(ctx.connection, kHeldChange, {held_id, employee, kind}));
  if (!held) return Reason("A " + kind + " change held for approval that is not on this device");
  return approval_of(ctx, services, "employee_change", held_id,
                     "A " + kind + " change held for approval");
}

// Days taken are booked by the approval of the employee's request; days settled
// at an exit by that exit. Other movements are HR's own entries, bounded as a
// local write of them is.
core::Result<Reason> check_leave_movement(BooksContext& ctx, const SyncApplyServices& services,
                                          const SyncOp& change) {
  const std::string kind = cause_text(change, "kind");
  if (kind != "exit_settlement" && kind != "taken") {
    if (!services.check_leave_movement) return std::unexpected(core::storage_error());
    return services.check_leave_movement(ctx, change);
  }
  const std::string employee = cause_text(change, "employee_id");
  const std::string source = cause_text(change, "source_id");
  if (kind == "exit_settlement") {
    Reason reason = TAVORO_TRY(check_exit_cause(ctx, source, employee, {}));
    if (!reason) return Reason();
    // An exit another device moved back meanwhile (a lost submission or
    // approval undone, a final pay reversed) still shows in its history the
    // approval and the settlement that wrote this very row; without it the
    // row would wait here forever while the device that wrote it holds it.
    const bool settled_it = TAVORO_TRY(
        found(ctx.connection,
              "SELECT 1 FROM exit_actions s WHERE s.exit_id=?1 AND s.kind='leave' AND "
              "json_extract(s.data_json,'$.ledgerId')=?2 AND EXISTS(SELECT 1 FROM exit_actions a "
              "WHERE a.exit_id=?1 AND a.kind='approved')",
              {source, change_id(change)}));
    if (settled_it) return Reason();
    return Reason("Leave settled at an exit: " + *reason);
  }
  const std::optional<RowMap> request =
      TAVORO_TRY(query_first_row(ctx.connection, kLeaveRequest, {source}));
  if (!request) return Reason("Leave taken without its request on this device");
  const std::string_view owner = TAVORO_TRY(row_str(*request, "employee_id"));
  const std::string_view status = TAVORO_TRY(row_str(*request, "status"));
  if (owner != employee) return Reason("Leave taken on another employee's request");
  if (status == "approved") return Reason();
  // A request cancelled after its approval keeps the days it took beside their
  // reversal: the two come together, and only with it are they taken, so days
  // taken on a cancelled request never stand alone.
  if (status == "cancelled") {
    const auto* id = change.pk.empty() ? nullptr : std::get_if<std::string>(&change.pk.front());
    const SqlValue reversed = TAVORO_TRY(query_scalar(
        ctx.connection,
        "SELECT 1 FROM leave_ledger WHERE kind='reversal' AND reverses_id=?1 UNION ALL SELECT 1 "
        "FROM ext_quarantine WHERE table_name='leave_ledger' AND change_json IS NOT NULL AND "
        "json_extract(change_json,'$.cols.kind')='reversal' AND "
        "json_extract(change_json,'$.cols.reverses_id')=?1 LIMIT 1",
        {id == nullptr ? SqlValue() : SqlValue(*id)}));
    if (!std::holds_alternative<std::monostate>(reversed)) return Reason();
  }
  return Reason("Leave taken on a request that is not approved");
}

core::Result<Reason> check_approval_step(BooksContext& ctx, const SyncApplyServices& services,
                                         const SyncOp& change) {
  if (!services.check_approval_step) return std::unexpected(core::storage_error());
  const SyncValue* step = cause_column(change, "step");
  const auto* number = step == nullptr ? nullptr : std::get_if<std::int64_t>(step);
  return services.check_approval_step(
      ctx, ApprovalStepFacts{.doc_kind = cause_text(change, "doc_kind"),
                             .doc_id = cause_text(change, "doc_id"),
                             .submission_id = cause_text(change, "submission_id"),
                             .step = number == nullptr ? 0 : *number,
                             .actor_id = cause_text(change, "actor_id"),
                             .hlc = change.hlc,
                             .claim_id = cause_text(change, "claim_id")});
}

// What an approved document made (the entry a held journal posted, the stock
// movement a held adjustment recorded, the credit note a held request issued)
// follows its approval.
core::Result<Reason> check_approved_document(BooksContext& ctx, const SyncApplyServices& services,
                                             const SyncOp& change, std::string_view kind) {
  return approval_of(ctx, services, kind, cause_text(change, "doc_id"),
                     "What a held " + std::string(kind) + " made");
}

// The value of a column of the row, as the store takes it; null when it has none.
SqlValue cause_value(const SyncOp& change, std::string_view name) {
  const SyncValue* value = cause_column(change, name);
  return value == nullptr ? SqlValue() : SqlValue(*value);
}

// What was done to a staff request after its approval: a fulfilment follows the
// request's approval at its last step; an undo, a return or a payment the
// fulfilment it names, a payment also the entry it posted; an undone payment
// the payment it undoes.
core::Result<Reason> check_request_event(BooksContext& ctx, const SyncApplyServices& services,
                                         const SyncOp& change) {
  const std::string kind = cause_text(change, "kind");
  const std::string request = cause_text(change, "request_id");
  const std::string target = cause_json_text(change, "data_json", "target");
  if (kind == "fulfil")
    return approval_of(ctx, services, "request", request, "A request's fulfilment");
  if (kind == "undo" || kind == "return" || kind == "pay") {
    const bool fulfilled = TAVORO_TRY(found(ctx.connection, kRequestFulfilment, {request, target}));
    if (!fulfilled) return Reason("A request's " + kind + ": Its fulfilment is not on this device");
    if (kind != "pay") return Reason();
    const bool posted = TAVORO_TRY(
        found(ctx.connection, kEntryHere, {cause_json_text(change, "data_json", "entryId")}));
    if (!posted) return Reason("A request's pay: Its entry is not on this device");
    return Reason();
  }
  if (kind == "undo_payment") {
    const bool paid = TAVORO_TRY(found(ctx.connection, kRequestPayment, {target, request}));
    if (!paid) return Reason("A request's undone payment: Its payment is not on this device");
    return Reason();
  }
  return Reason("A request event of a kind this device does not write");
}

// Stock is set aside by the approval of a stock request: for a line of that
// request, its item and quantity. Only the rows of the submission standing
// approved count toward what is set aside, so a row of an earlier submission
// goes in and counts for nothing.
core::Result<Reason> check_stock_reservation(BooksContext& ctx, const SyncApplyServices& services,
                                             const SyncOp& change) {
  const std::string request = cause_text(change, "request_id");
  const bool line =
      TAVORO_TRY(found(ctx.connection, kStockRequestLine,
                       {cause_value(change, "line_no"), request, cause_value(change, "item_id"),
                        cause_value(change, "quantity")}));
  if (!line) return Reason("Stock set aside: Its request's line is not on this device");
  return approval_of(ctx, services, "request", request, "Stock set aside");
}

// A batch's share of a stock movement: a batch of the movement's item, in the
// movement's direction, and with the other shares no more than the movement's
// quantity.
core::Result<Reason> check_batch_move(BooksContext& ctx, const SyncOp& change) {
  // Shares are rounded to thousandths, as a local write rounds them.
  const std::optional<RowMap> move =
      TAVORO_TRY(query_first_row(ctx.connection, kBatchMoveFits,
                                 {cause_value(change, "batch_id"), cause_value(change, "move_id"),
                                  cause_value(change, "quantity")}));
  if (!move)
    return Reason("A batch's share: Its movement of the batch's item is not on this device");
  const std::int64_t along = TAVORO_TRY(row_int(*move, "along"));
  if (along != 1) return Reason("A batch's share: It goes against its movement");
  const std::int64_t fits = TAVORO_TRY(row_int(*move, "fits"));
  if (fits != 1) return Reason("A batch's share: It is more than its movement holds");
  return Reason();
}

// An asset's movement is what the entry it names posts for that asset: an
// addition, once, the asset's own cost posted to its cost account; a
// depreciation its share in the month's run of that entry; a disposal, a
// write-off or a transfer the entry's line on the asset's cost account for the
// event's cost and branch.
core::Result<Reason> check_asset_event(BooksContext& ctx, const SyncOp& change) {
  const std::string kind = cause_text(change, "kind");
  const std::string asset = cause_text(change, "asset_id");
  const std::string entry = cause_text(change, "entry_id");
  const std::optional<RowMap> held =
      TAVORO_TRY(query_first_row(ctx.connection, kAssetPolicy, {asset}));
  if (!held) return Reason("An asset's movement: Its asset is not on this device");
  if (kind == "depreciation") {
    const bool shared = TAVORO_TRY(
        found(ctx.connection, kRunShareOfAsset,
              {entry, asset, cause_value(change, "depreciation"), cause_value(change, "branch")}));
    if (!shared) return Reason("An asset's depreciation: Its run is not on this device");
    return Reason();
  }
  const SqlValue account = held->at("account");
  bool posted = false;
  if (kind == "addition") {
    if (cause_value(change, "cost") != held->at("cost") ||
        cause_value(change, "depreciation") != held->at("opening"))
      return Reason("An asset's addition: It is not the asset's own cost");
    const bool added = TAVORO_TRY(found(ctx.connection, kAssetAdded, {asset}));
    if (added) return Reason("An asset's addition: The asset is added already");
    const SqlValue bill_line = held->at("bill_line");
    if (!std::holds_alternative<std::monostate>(bill_line)) {
      // A bill's line of the asset may share its account with the bill's other
      // lines, so the bill's own line says the amount.
      const bool billed =
          TAVORO_TRY(found(ctx.connection, kBillLineOfAddition,
                           {bill_line, entry, account, cause_value(change, "cost")}));
      if (!billed) return Reason("An asset's addition: It is not its bill line's net amount");
      posted = TAVORO_TRY(found(ctx.connection, kEntryPostsAccount, {entry, account}));
    } else {
      posted = TAVORO_TRY(
          found(ctx.connection, kEntryPostsLine,
                {entry, account, cause_value(change, "cost"), cause_value(change, "branch")}));
    }
  } else {
    // What leaves the register is taken off its cost, by an entry of its own:
    // the addition's entry posts the asset in, never out.
    const SqlValue cost = cause_value(change, "cost");
    const auto* amount = std::get_if<std::int64_t>(&cost);
    if ((kind == "disposal" || kind == "write_off" || kind == "transfer_out") &&
        (amount == nullptr || *amount >= 0))
      return Reason("An asset's movement: It does not take the asset off its cost");
    const bool addition = TAVORO_TRY(found(ctx.connection, kAdditionEntry, {asset, entry}));
    if (addition) return Reason("An asset's movement: Its entry is the asset's addition");
    posted = TAVORO_TRY(found(ctx.connection, kEntryPostsLine,
                              {entry, account, cost, cause_value(change, "branch")}));
  }
  if (!posted) return Reason("An asset's movement: Its entry does not post it");
  return Reason();
}

// A depreciation run is made under a depreciation claim and is its month's
// posting: the entry it names dated the month's last day under the month's memo
// and posting the run's total, or no entry for a month with nothing to
// depreciate here (every asset at 0 by its own figure or by the run's noted
// override).
core::Result<Reason> check_asset_run(BooksContext& ctx, const SyncApplyServices& services,
                                     const SyncOp& change) {
  const bool claimed =
      TAVORO_TRY(found(ctx.connection, kDepreciationClaim, {cause_value(change, "claim_id")}));
  if (!claimed) return Reason("A depreciation run: Its write's claim is not on this device");
  const std::string period = cause_text(change, "period");
  const std::string data = cause_text(change, "data");
  const SqlValue entry = cause_value(change, "entry_id");
  if (std::holds_alternative<std::monostate>(entry)) {
    const bool empty = TAVORO_TRY(found(ctx.connection, kEmptyRun, {data, period}));
    if (!empty) return Reason("A depreciation run: It names no entry for what it depreciates");
    if (!services.check_empty_depreciation_run) return std::unexpected(core::storage_error());
    return services.check_empty_depreciation_run(ctx, period, data);
  }
  const bool posted =
      TAVORO_TRY(found(ctx.connection, kMonthsDepreciationEntry, {entry, period, data}));
  if (!posted) return Reason("A depreciation run: Its month's entry is not on this device");
  return Reason();
}

// A swap's answers are its people's acts: the colleague's agreement or refusal
// (and the submission for approval it makes) by the colleague's linked login, a
// withdrawal by either party; a decision follows the colleague's agreement, by
// the member whose approval or rejection decided it where the swap went for
// approval, and otherwise by a member who is neither party (the rota grant that
// lets them decide is held by the cloud, not the book).
core::Result<Reason> check_swap_decision(BooksContext& ctx, const SyncApplyServices& services,
                                         const SyncOp& change) {
  const std::string status = cause_text(change, "status");
  const std::string swap = cause_text(change, "swap_id");
  const std::string actor = cause_text(change, "actor_id");
  const std::optional<RowMap> parties =
      TAVORO_TRY(query_first_row(ctx.connection, kSwapParties, {swap}));
  if (!parties) return Reason("A swap's decision: Its swap is not on this device");
  const SqlValue requester = parties->at("requester");
  const SqlValue colleague = parties->at("colleague");
  const bool by_colleague = colleague == SqlValue(actor);
  const bool by_party = by_colleague || requester == SqlValue(actor);
  if (status == "accepted" || status == "declined") {
    if (!by_colleague) return Reason("A swap's answer: It is not the colleague's");
    return Reason();
  }
  if (status == "withdrawn") {
    if (!by_party) return Reason("A swap's withdrawal: It is neither party's");
    return Reason();
  }
  if (status != "pending_approval" && status != "approved" && status != "rejected") return Reason();
  const bool agreed = TAVORO_TRY(found(ctx.connection, kSwapAgreed, {swap}));
  if (!agreed) return Reason("A swap's decision: Its colleague's agreement is not on this device");
  const std::string document = "approval|shift_swap|" + swap;
  const bool submitted = TAVORO_TRY(found(ctx.connection, kSwapSentForApproval, {document}));
  if (status == "pending_approval") {
    if (!submitted) return Reason("A swap's decision: It was not sent for approval here");
    if (!by_colleague) return Reason("A swap's decision: It was not sent by the colleague");
    return Reason();
  }
  if (!submitted) {
    if (by_party) return Reason("A swap's decision: It is one of its parties'");
    return Reason();
  }
  if (status == "rejected") {
    const bool turned_down = TAVORO_TRY(found(ctx.connection, kSwapRejected, {swap, actor}));
    if (!turned_down) return Reason("A swap's decision: Its rejection is not on this device");
    return Reason();
  }
  Reason reason = TAVORO_TRY(approval_of(ctx, services, "shift_swap", swap, "A swap's decision"));
  if (reason) return reason;
  const bool approver = TAVORO_TRY(found(ctx.connection, kSwapApprovedBy, {document, swap, actor}));
  if (!approver) return Reason("A swap's decision: It is not its approver's");
  return Reason();
}

constexpr std::string_view kCauseReads[] = {
    kExitOfEvent,    kExitApprovalOfEvent, kExitStatus,       kExitDecisionApproving,
    kEarlierExit,    kHeldChange,          kLeaveRequest,     kRequestFulfilment,
    kEntryHere,      kRequestPayment,      kStockRequestLine, kBatchMoveFits,
    kAssetPolicy,    kRunShareOfAsset,     kAssetAdded,       kEntryPostsAccount,
    kEntryPostsLine, kDepreciationClaim,   kEmptyRun,         kMonthsDepreciationEntry,
    kSwapAgreed,     kSwapSentForApproval, kSwapRejected,     kBillLineOfAddition,
    kSwapParties,    kSwapApprovedBy,      kAdditionEntry};

}  // namespace

std::span<const std::string_view> cause_reads() {
  return kCauseReads;
}

bool needs_cause_check(const SyncTable& table) {
  if (table.mutable_rows) return false;
  // The extension and workflow tables' new rows are judged by their own checks.
  return table.cause.rule != "extension_change" && table.cause.rule != "workflow_run" &&
         table.cause.no_consequence.empty();
}

core::Result<std::optional<std::string>> check_synced_cause(BooksContext& ctx,
                                                            const SyncApplyServices& services,
                                                            const SyncTable& table,
                                                            const SyncOp& change) {
  // A row this device holds already is a repeat, taken as it stands.
  const bool repeat = TAVORO_TRY(held_here(ctx.connection, table, change));
  if (repeat) return Reason();
  const std::string_view rule = table.cause.rule;
  if (rule == "employee_event") return check_employee_event(ctx, services, change);
  if (rule == "leave_movement") return check_leave_movement(ctx, services, change);
  if (rule == "exit_action") return check_exit_action(ctx, change);
  if (rule == "approved_journal") return check_approved_document(ctx, services, change, "journal");
  if (rule == "approved_credit_note")
    return check_approved_document(ctx, services, change, "credit_note");
  if (rule == "approved_stock_adjustment")
    return check_approved_document(ctx, services, change, "stock_adjustment");
  if (rule == "approval_step") return check_approval_step(ctx, services, change);
  if (rule == "request_event") return check_request_event(ctx, services, change);
  if (rule == "stock_reservation") return check_stock_reservation(ctx, services, change);
  if (rule == "batch_move") return check_batch_move(ctx, change);
  if (rule == "asset_event") return check_asset_event(ctx, change);
  if (rule == "asset_run") return check_asset_run(ctx, services, change);
  if (rule == "swap_decision") return check_swap_decision(ctx, services, change);
  // A written-once table that declares no cause is taken from no peer.
  return Reason("This device does not know what the row records");
}

}  // namespace tavoro::db
