// The write steps of an exit's draft, its cancellation and its clearance. Each
// runs inside the caller's write transaction, ends with its audit event and
// hands back the exit as the caller may see it, read inside the same write.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "db/approvals/approvals.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/hr/checklists/checklists.hpp"
#include "db/hr/employees/employee_store.hpp"
#include "db/hr/exits/exits.hpp"

namespace tavoro::db {
namespace {

// The actions classed General carry ids, and for a cancellation its note, but no pay figures. A
// figure added to one of their details would need its own field class.
const AuditAction kAuditHrExitStarted{"hr.exit.started", FieldClass::General};
const AuditAction kAuditHrExitUpdated{"hr.exit.updated", FieldClass::General};
const AuditAction kAuditHrExitCancelled{"hr.exit.cancelled", FieldClass::General};
// The dues as they now come to are pay; which exit they belong to is not.
const AuditAction kAuditHrExitDuesChangeSeen{
    "hr.exit.dues_change_seen", FieldClass::Pay, {{"exitId", FieldClass::General}}};
const AuditAction kAuditHrExitClearance{"hr.exit.clearance", FieldClass::General};

// The column holds {} for no payee, the exact text that payee_from_text reads back as none.
std::string stored_payee(const std::optional<ExitPayee>& payee) {
  return payee_text(payee).value_or("{}");
}

// The common last step of the writes that return an exit. It must come after every other change,
// because the exit is reloaded from the tables and would miss anything written later. Redaction
// follows the reload, so a caller may get back less than they just wrote.
core::Result<Exit> audited_exit(BooksContext& books, std::string_view exit_id,
                                const AuditAction& action, const core::Json& detail) {
  TAVORO_TRY(write_audit_log(books, action, detail));
  Exit exit = TAVORO_TRY(load_exit(books, exit_id));
  return redact_exit(books, std::move(exit));
}

}  // namespace

// Stores the notice days, warnings and dims as handed in; they are not worked out or checked again
// here.
core::Result<Exit> write_exit_start(BooksContext& books, const ExitDraftValues& values) {
  const ExitInput& input = values.input;
  const std::string id = TAVORO_TRY(new_id(books));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // The id has to exist first, since the ids of the clearance items are derived from it.
  const std::vector<ClearanceItem> clearance = TAVORO_TRY(exit_clearance_items(books, id, input));
  // dues_json is not listed, so a new draft takes the column's default.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO exits(id,employee_id,reason,notice_given_on,last_day,notice_days,notice_mode,"
      "procedure_json,clearance_json,payee_json,status,created_by,created_at,updated_at) "
      "VALUES(?,?,?,?,?,?,?,?,?,?,'draft',?,?,?)",
      {SqlValue(id), SqlValue(input.employee_id),
       SqlValue(std::string(exit_reason_word(input.reason))),
       sql_optional_text(input.notice_given_on), SqlValue(input.last_day),
       SqlValue(std::int64_t{values.notice_days}),
       SqlValue(std::string(notice_mode_word(input.notice_mode))),
       SqlValue(procedure_snapshot_text(input.procedure, input.overrides, values.warnings)),
       SqlValue(clearance_text(clearance)), SqlValue(stored_payee(input.payee)),
       SqlValue(current_actor(books).id), SqlValue(now), SqlValue(now)}));
  // The dims are written separately from the insert, but before the reload, so the returned exit
  // carries them.
  TAVORO_TRY(set_record_dims(books, "exits", id, values.dims));
  return audited_exit(books, id, kAuditHrExitStarted,
                      core::Json{{"exitId", id}, {"employeeId", input.employee_id}});
}

// employee_id is not among the updated columns: the exit stays with the employee it was started
// for. The status is neither checked nor changed here, so whether the exit may still be edited is
// for the caller to settle.
core::Result<Exit> write_exit_update(BooksContext& books, std::string_view exit_id,
                                     const ExitDraftValues& values) {
  const ExitInput& input = values.input;
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // The rebuilt items are all open again. Completions are not lost, because an item with the same
  // source gets the same id and load_exit applies its recorded action to it.
  const std::vector<ClearanceItem> clearance =
      TAVORO_TRY(exit_clearance_items(books, exit_id, input));
  // Setting dues_json to {} drops any dues stored under the earlier terms, so the changed exit is
  // not read with figures worked out for another last day or reason.
  TAVORO_TRY(sql_execute(
      books.connection,
      "UPDATE exits SET reason=?,notice_given_on=?,last_day=?,notice_days=?,notice_mode=?,"
      "procedure_json=?,dues_json='{}',clearance_json=?,payee_json=?,updated_at=? WHERE id=?",
      {SqlValue(std::string(exit_reason_word(input.reason))),
       sql_optional_text(input.notice_given_on), SqlValue(input.last_day),
       SqlValue(std::int64_t{values.notice_days}),
       SqlValue(std::string(notice_mode_word(input.notice_mode))),
       SqlValue(procedure_snapshot_text(input.procedure, input.overrides, values.warnings)),
       SqlValue(clearance_text(clearance)), SqlValue(stored_payee(input.payee)), SqlValue(now),
       SqlValue(std::string(exit_id))}));
  TAVORO_TRY(set_record_dims(books, "exits", exit_id, values.dims));
  return audited_exit(books, exit_id, kAuditHrExitUpdated, core::Json{{"exitId", exit_id}});
}

core::Status write_exit_event_reversal(BooksContext& books, std::string_view exit_id,
                                       std::string_view note,
                                       const std::optional<std::string>& claim_id) {
  // Events that already have a reversal are left out, so a second call finds nothing to do for
  // them.
  const std::vector<RowMap> events = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT e.id,e.employee_id,e.effective_date FROM employee_events e WHERE e.kind='exit' AND "
      "json_extract(e.data_json,'$.exitId')=? AND NOT EXISTS(SELECT 1 FROM employee_events r "
      "WHERE r.reverses_id=e.id) ORDER BY e.created_at,e.id",
      {SqlValue(std::string(exit_id))}));
  const core::Actor actor = current_actor(books);
  for (const RowMap& event : events) {
    const std::string event_id = TAVORO_TRY(row_string(event, "id"));
    // With a claim, an event counts only if an "approved" action of this exit, under the same
    // claim, names its id. Other events stay in force. Cancellation passes no claim and so
    // reverses them all.
    if (claim_id) {
      const auto approved = TAVORO_TRY(query_first_row(
          books.connection,
          "SELECT 1 FROM exit_actions WHERE exit_id=? AND kind='approved' AND claim_id=? AND "
          "json_extract(data_json,'$.eventId')=?",
          {SqlValue(std::string(exit_id)), SqlValue(*claim_id), SqlValue(event_id)}));
      if (!approved) continue;
    }
    const std::string employee_id = TAVORO_TRY(row_string(event, "employee_id"));
    const std::string effective_date = TAVORO_TRY(row_string(event, "effective_date"));
    const std::string now = TAVORO_TRY(clock_now_text(books));
    // The reversal id is derived from the event id alone, so inserting the same reversal twice
    // meets the conflict and adds no second row. It takes the event's own effective date, not
    // today's.
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO employee_events(id,employee_id,kind,effective_date,data_json,note,"
        "reverses_id,actor_id,actor_name,created_at) VALUES(?,?,'reversal',?,'{}',?,?,?,?,?) "
        "ON CONFLICT(id) DO NOTHING",
        {SqlValue(core::stable_id("exit-event-reversal|" + event_id)), SqlValue(employee_id),
         SqlValue(effective_date), SqlValue(std::string(note)), SqlValue(event_id),
         SqlValue(actor.id), SqlValue(actor.name), SqlValue(now)}));
    // Must follow the insert, so that the employee's record is refreshed with the reversal already
    // in place.
    TAVORO_TRY(refresh_employee_record(books, employee_id));
  }
  return {};
}

// Does not look for a payroll run itself; the caller must have ruled one out.
core::Result<Exit> write_exit_cancellation(BooksContext& books, const Exit& exit,
                                           std::string_view note) {
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Exit, exit.id));
  // The claim is taken before the first change, so a refused claim leaves the exit as it was.
  TAVORO_TRY(claim_documents(books, {key}, "exit.cancel", core::Json{{"exitId", exit.id}}));
  // A draft never sent has no submission, and nothing to ask the exit's hook.
  const auto submitted = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT 1 FROM approval_submissions WHERE doc_kind='exit' AND doc_id=? AND withdrawn=0",
      {SqlValue(exit.id)}));
  // Only a submission not yet withdrawn gets here, so one withdrawn earlier is not withdrawn
  // twice.
  if (submitted) TAVORO_TRY(withdraw_approval_submission(books, "exit", exit.id, true));
  TAVORO_TRY(write_exit_event_reversal(books, exit.id, note, std::nullopt));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE exits SET status='cancelled',updated_at=? WHERE id=?",
                         {SqlValue(now), SqlValue(exit.id)}));
  TAVORO_TRY(skip_exit_tasks(books, exit.id, note));
  // The note goes into the exit's own history here and into the audit detail below.
  TAVORO_TRY(
      record_exit_action(books, exit.id, "cancelled", core::Json{{"id", exit.id}, {"note", note}}));
  return audited_exit(books, exit.id, kAuditHrExitCancelled,
                      core::Json{{"exitId", exit.id}, {"note", note}});
}

// Leaves the exits row alone: the acknowledgement exists only as an action.
core::Result<Exit> write_dues_change_seen(BooksContext& books, std::string_view exit_id,
                                          const DuesChangeSeen& seen) {
  const core::Json data = dues_change_seen_data(seen);
  TAVORO_TRY(record_exit_action(books, exit_id, "dues_seen", data));
  // A copy, so exitId is added for the audit alone; the stored action already has the exit in its
  // exit_id column.
  core::Json detail = data;
  detail["exitId"] = exit_id;
  return audited_exit(books, exit_id, kAuditHrExitDuesChangeSeen, detail);
}

// Only appends an action; the item turns done when the reload applies it. The data keys must stay
// those that clearance_input_from_text reads. The item id is not checked here, and one that is not
// on the list would be stored but passed over on loading. Completing an item again is allowed and
// replaces the note shown.
core::Result<Exit> write_clearance_item(BooksContext& books, const ClearanceInput& input) {
  TAVORO_TRY(record_exit_action(
      books, input.exit_id, "clearance",
      core::Json{{"exitId", input.exit_id}, {"itemId", input.item_id}, {"note", input.note}}));
  // The audit detail names the item but leaves out the note, which is kept in the action.
  return audited_exit(books, input.exit_id, kAuditHrExitClearance,
                      core::Json{{"exitId", input.exit_id}, {"itemId", input.item_id}});
}

}  // namespace tavoro::db
