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
core::Result<Reason> check_exit_cause(BooksContext& ctx, std::string_view exit_id,
                                      const std::string& employee_id, std::string_view event_id) {
  if (exit_id.empty()) return Reason("Names no exit");
  const std::optional<RowMap> exit = TAVORO_TRY(query_first_row(
      ctx.connection, "SELECT employee_id,status FROM exits WHERE id=?", {std::string(exit_id)}));
  if (!exit) return Reason("Its exit is not on this device");
  const std::string_view employee = TAVORO_TRY(row_str(*exit, "employee_id"));
  if (employee != employee_id) return Reason("Its exit is another employee's");
  const std::string_view status = TAVORO_TRY(row_str(*exit, "status"));
  if (status == "approved" || status == "settled") return Reason();
  if (!event_id.empty()) {
    const bool approved_it =
        TAVORO_TRY(found(ctx.connection,
                         "SELECT 1 FROM exit_actions WHERE exit_id=? AND kind='approved' AND "
                         "json_extract(data_json,'$.eventId')=?",
                         {std::string(exit_id), std::string(event_id)}));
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
  const SqlValue status =
      TAVORO_TRY(query_scalar(ctx.connection, "SELECT status FROM exits WHERE id=?", {exit_id}));
  const auto* text = std::get_if<std::string>(&status);
  if (text == nullptr) return Reason("An exit's approval: Its exit is not on this device");
  if (*text == "approved" || *text == "settled") return Reason();
  const bool decided = TAVORO_TRY(
      found(ctx.connection,
            "SELECT 1 FROM approvals WHERE doc_kind='exit' AND doc_id=? AND status='approved'",
            {exit_id}));
  if (!decided) return Reason("An exit's approval: Its exit is not approved");
  return Reason();
}

// An exit records the exit's approval; a rehire follows an exit of the same
// employee; a change held for approval follows that change's approval.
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
    const bool left = TAVORO_TRY(found(
        ctx.connection,
        "SELECT 1 FROM employee_events WHERE employee_id=? AND kind='exit' AND effective_date<?",
        {employee, cause_text(change, "effective_date")}));
    if (!left) return Reason("A rehire of an employee who has not left");
    return Reason();
  }
  constexpr std::string_view kHeldChange = "approval|employee_change|";
  const std::string approval = cause_text(change, "approval_id");
  if (!approval.starts_with(kHeldChange)) return Reason();
  // The change is marked applied only after the event, naming it, so the
  // change's approval decides.
  const std::string held_id = approval.substr(kHeldChange.size());
  const bool held = TAVORO_TRY(found(
      ctx.connection, "SELECT 1 FROM employee_changes WHERE id=? AND employee_id=? AND kind=?",
      {held_id, employee, kind}));
  if (!held) return Reason("A " + kind + " change held for approval that is not on this device");
  if (!services.check_approved_document) return std::unexpected(core::storage_error());
  Reason reason = TAVORO_TRY(services.check_approved_document(ctx, "employee_change", held_id));
  if (reason) return Reason("A " + kind + " change held for approval: " + *reason);
  return Reason();
}

// Days taken are booked by the approval of the employee's request; days settled
// at an exit by that exit. Other movements are HR's and payroll's own entries.
core::Result<Reason> check_leave_movement(BooksContext& ctx, const SyncOp& change) {
  const std::string kind = cause_text(change, "kind");
  const std::string employee = cause_text(change, "employee_id");
  const std::string source = cause_text(change, "source_id");
  if (kind == "exit_settlement") {
    Reason reason = TAVORO_TRY(check_exit_cause(ctx, source, employee, {}));
    if (reason) return Reason("Leave settled at an exit: " + *reason);
    return Reason();
  }
  if (kind != "taken") return Reason();
  const std::optional<RowMap> request = TAVORO_TRY(query_first_row(
      ctx.connection, "SELECT employee_id,status FROM leave_requests WHERE id=?", {source}));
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
                             .actor_id = cause_text(change, "actor_id")});
}

// What an approved document made (the entry a held journal posted, the stock
// movement a held adjustment recorded, the credit note a held request issued)
// follows its approval.
core::Result<Reason> check_approved_document(BooksContext& ctx, const SyncApplyServices& services,
                                             const SyncOp& change, std::string_view kind) {
  if (!services.check_approved_document) return std::unexpected(core::storage_error());
  Reason reason =
      TAVORO_TRY(services.check_approved_document(ctx, kind, cause_text(change, "doc_id")));
  if (reason) return Reason("What a held " + std::string(kind) + " made: " + *reason);
  return Reason();
}

}  // namespace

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
  if (rule == "leave_movement") return check_leave_movement(ctx, change);
  if (rule == "exit_action") return check_exit_action(ctx, change);
  if (rule == "approved_journal") return check_approved_document(ctx, services, change, "journal");
  if (rule == "approved_credit_note")
    return check_approved_document(ctx, services, change, "credit_note");
  if (rule == "approved_stock_adjustment")
    return check_approved_document(ctx, services, change, "stock_adjustment");
  if (rule == "approval_step") return check_approval_step(ctx, services, change);
  // A written-once table that declares no cause is taken from no peer.
  return Reason("This device does not know what the row records");
}

}  // namespace tavoro::db
