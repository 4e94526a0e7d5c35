// An exit whose final pay no longer stands: the run reversed (the exit is
// approved again, its leave settlement given back) or discarded before it was
// posted (the exit loses the run); and an exit a lost sync claim moved, which
// goes back to what the standing writes left. Each is silent when its case
// does not hold. Ids of the reversal rows derive from the rows they reverse,
// so a repeated reopening, here or on another device, writes each row once.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "db/approvals/approvals.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/hr/checklists/checklists.hpp"
#include "db/hr/employees/employee_store.hpp"
#include "db/hr/exits/decisions/exit_decisions.hpp"
#include "db/hr/exits/exits.hpp"
#include "db/hr/leave_ledger/leave_ledger.hpp"

namespace tavoro::db {
namespace {

core::Result<bool> exists(BooksContext& books, std::string_view sql, std::string_view exit_id) {
  const SqlValue found = TAVORO_TRY(query_scalar(books.connection, sql, {std::string(exit_id)}));
  return !std::holds_alternative<std::monostate>(found);
}

core::Status record_reopened(BooksContext& books, std::string_view exit_id,
                             std::string_view reason) {
  core::Json data = core::Json::object();
  data["reason"] = reason;
  return record_exit_action(books, exit_id, "reopened", data);
}

constexpr std::string_view kLostDecision = "Undone: this exit was changed first on another device";
// The history card says why the exit event a lost approval recorded was reversed.
constexpr std::string_view kLostApprovalNote = "Exit approval lost during sync";

// Whether the exit's newest submission lost: the dues it froze and the
// approval it asked for no longer stand.
core::Result<bool> submission_lost(BooksContext& books, std::string_view exit_id) {
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Exit, exit_id));
  const SqlValue standing = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT c.standing FROM doc_claims c JOIN claim_docs d ON d.claim_id=c.id WHERE d.doc=? AND "
      "c.action='exit.submit' ORDER BY c.rowid DESC LIMIT 1",
      {key}));
  const auto* word = std::get_if<std::string>(&standing);
  return word != nullptr && *word == "lost";
}

constexpr std::string_view kStandingCancellation =
    "SELECT 1 FROM exit_actions a WHERE a.exit_id=? AND a.kind='cancelled' AND NOT EXISTS(SELECT "
    "1 FROM doc_claims c WHERE c.id=a.claim_id AND c.standing='lost')";

// The status the writes that stand give an exit: a cancellation that stands
// keeps it cancelled, a settlement whose run stands settled, an approval that
// stands approved, a lost submission leaves it a draft; else its approval
// state, which leaves lost decisions out.
core::Result<std::string> status_from_standing(BooksContext& books, std::string_view exit_id,
                                               bool unsubmitted) {
  constexpr std::string_view kStanding =
      " AND NOT EXISTS(SELECT 1 FROM doc_claims c WHERE c.id=a.claim_id AND c.standing='lost')";
  const std::pair<std::string_view, std::string> kinds[] = {
      {"cancelled", std::string(kStandingCancellation)},
      {"settled",
       "SELECT 1 FROM exit_actions a JOIN payroll_runs p ON "
       "p.id=json_extract(a.data_json,'$.runId') WHERE a.exit_id=? AND a.kind='settled' AND "
       "p.reversal_entry_id IS NULL AND p.status<>'discarded'" +
           std::string(kStanding)},
      {"approved", "SELECT 1 FROM exit_actions a WHERE a.exit_id=? AND a.kind='approved'" +
                       std::string(kStanding)},
  };
  for (const auto& [status, sql] : kinds) {
    const bool found = TAVORO_TRY(exists(books, sql, exit_id));
    if (found) return std::string(status);
  }
  if (unsubmitted) return std::string("draft");
  const ApprovalState state = TAVORO_TRY(load_approval_state(books, "exit", exit_id));
  return std::string(state.status == ApprovalStatus::PendingApproval ? "submitted" : "draft");
}

// What a lost cancellation of an exit whose approval stands took: the exit
// event, recorded again unless one stands, and the tasks it skipped.
core::Status restore_after_lost_cancellation(BooksContext& books, std::string_view exit_id) {
  const std::vector<RowMap> cancellations = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT json_extract(a.data_json,'$.note') AS note FROM exit_actions a JOIN doc_claims c ON "
      "c.id=a.claim_id WHERE a.exit_id=? AND a.kind='cancelled' AND c.standing='lost'",
      {std::string(exit_id)}));
  if (cancellations.empty()) return {};
  for (const RowMap& row : cancellations) {
    const std::optional<std::string> note = TAVORO_TRY(row_text(row, "note"));
    if (note) TAVORO_TRY(reopen_skipped_exit_tasks(books, exit_id, *note));
  }
  const Exit exit = TAVORO_TRY(load_exit(books, exit_id));
  const std::optional<std::string> recorded = TAVORO_TRY(record_standing_exit_event(books, exit));
  if (!recorded) return {};
  return refresh_employee_record(books, exit.input.employee_id);
}

// Once a loss stands: an exit submitted, approved or cancelled under a lost
// claim goes back to what the standing writes give, whichever of its claims
// lost last. A settlement made on a lost approval stands until the loss of
// its own claim undoes its run, which reopens the exit and comes back here.
// A lost submission's frozen dues are let go and its approval request
// withdrawn; the offboarding a lost approval started is skipped, and the
// reopening said on the exit once.
core::Status restore_exit_after_lost_decision(BooksContext& books, std::string_view exit_id) {
  const bool decision_lost =
      TAVORO_TRY(exists(books,
                        "SELECT 1 FROM exit_actions a JOIN doc_claims c ON c.id=a.claim_id WHERE "
                        "a.exit_id=? AND a.kind IN ('approved','cancelled') AND c.standing='lost'",
                        exit_id));
  const bool unsubmitted = TAVORO_TRY(submission_lost(books, exit_id));
  if (!decision_lost && !unsubmitted) return {};
  const SqlValue current = TAVORO_TRY(query_scalar(
      books.connection, "SELECT status FROM exits WHERE id=?", {std::string(exit_id)}));
  const auto* was = std::get_if<std::string>(&current);
  if (was == nullptr) return std::unexpected(core::storage_error());
  // Settled by a final pay that stands, it stays settled, and a cancellation
  // that lost to it gives back what it took.
  if (*was == "settled") return restore_after_lost_cancellation(books, exit_id);
  const std::string status = TAVORO_TRY(status_from_standing(books, exit_id, unsubmitted));
  const bool stands = status == "approved" || status == "settled";
  if (stands) TAVORO_TRY(restore_after_lost_cancellation(books, exit_id));
  if (*was == status) {
    // The write that stands was taken in before the ruling (a later
    // cancellation from the device whose claim won): the exit reads it already,
    // but the offboarding the lost approval started still waits.
    if (stands || !decision_lost) return {};
    const std::int64_t skipped = TAVORO_TRY(skip_exit_tasks(books, exit_id, kLostDecision));
    if (skipped == 0) return {};
    return record_reopened(books, exit_id, kLostDecision);
  }
  const std::string now = TAVORO_TRY(clock_now_text(books));
  if (status == "draft" && unsubmitted) {
    TAVORO_TRY(withdraw_approval_submission(books, "exit", exit_id, true));
    TAVORO_TRY(sql_execute(books.connection, "UPDATE exits SET dues_json='{}' WHERE id=?",
                           {std::string(exit_id)}));
  }
  TAVORO_TRY(sql_execute(books.connection, "UPDATE exits SET status=?,updated_at=? WHERE id=?",
                         {status, now, std::string(exit_id)}));
  if (stands) return {};
  TAVORO_TRY(skip_exit_tasks(books, exit_id, kLostDecision));
  return record_reopened(books, exit_id, kLostDecision);
}

}  // namespace

core::Status reverse_exit_leave_settlement(BooksContext& books, std::string_view exit_id,
                                           const std::optional<std::string>& claim_id,
                                           const std::optional<std::string>& run_id) {
  // Two devices that settled one exit apart each wrote the leave off for
  // their own final pay; the one that lost reverses its run, and that reversal
  // gives back only the days its run wrote off, never the standing run's.
  // A row no settlement action names (older books) goes with any run.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT l.* FROM leave_ledger l WHERE l.source_id=?1 AND l.kind='exit_settlement' AND "
      "(?2 IS NULL OR l.claim_id=?2) AND (?3 IS NULL OR NOT EXISTS(SELECT 1 FROM exit_actions a "
      "WHERE a.exit_id=?1 AND a.kind='leave' AND json_extract(a.data_json,'$.ledgerId')=l.id AND "
      "json_extract(a.data_json,'$.runId')<>?3)) AND NOT EXISTS(SELECT 1 FROM leave_ledger x "
      "WHERE x.reverses_id=l.id) ORDER BY l.created_at,l.id",
      {std::string(exit_id), sql_optional_text(claim_id), sql_optional_text(run_id)}));
  const core::Actor actor = current_actor(books);
  const std::string now = TAVORO_TRY(clock_now_text(books));
  for (const RowMap& row : rows) {
    const LeaveLedgerEntry entry = TAVORO_TRY(read_leave_ledger_row(row));
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO leave_ledger(id,employee_id,type_id,kind,days_milli,effective_date,"
        "leave_year,source_id,reverses_id,note,actor_id,created_at,claim_id) "
        "VALUES(?,?,?,'reversal',?,?,?,?,?,'Final pay reversed',?,?,?) ON CONFLICT(id) DO NOTHING",
        {core::stable_id("exit-leave-reversal|" + entry.id), entry.employee_id, entry.type_id,
         -entry.days_milli, entry.effective_date, entry.leave_year, std::string(exit_id), entry.id,
         actor.id, now, sql_optional_text(current_claim_id(books))}));
  }
  return {};
}

core::Status reopen_exit_after_reversal(BooksContext& books, std::string_view exit_id) {
  const bool reversed = TAVORO_TRY(exists(books,
                                          "SELECT 1 FROM exits e JOIN payroll_runs p ON "
                                          "p.id=e.payroll_run_id WHERE e.id=? AND "
                                          "(p.reversal_entry_id IS NOT NULL OR "
                                          "(e.status='settled' AND p.entry_id IS NULL AND "
                                          "p.status='discarded'))",
                                          exit_id));
  if (!reversed) return {};
  const SqlValue run = TAVORO_TRY(query_scalar(
      books.connection, "SELECT payroll_run_id FROM exits WHERE id=?", {std::string(exit_id)}));
  const auto* reversed_run = std::get_if<std::string>(&run);
  TAVORO_TRY(reverse_exit_leave_settlement(
      books, exit_id, std::nullopt,
      reversed_run ? std::optional<std::string>(*reversed_run) : std::nullopt));
  if (const auto* run_id = std::get_if<std::string>(&run)) {
    TAVORO_TRY(take_back_asset_sales(books, exit_id, *run_id));
  }
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE exits SET status='approved',payroll_run_id=NULL,updated_at=? "
                         "WHERE id=?",
                         {now, std::string(exit_id)}));
  // A final pay whose claim lost to another device's cancellation of the exit
  // leaves it cancelled, as that device holds it (a settled exit moves only to
  // approved, so it goes on from there).
  const bool cancelled = TAVORO_TRY(exists(books, kStandingCancellation, exit_id));
  if (!cancelled) return record_reopened(books, exit_id, "Payroll reversed");
  TAVORO_TRY(sql_execute(books.connection, "UPDATE exits SET status='cancelled' WHERE id=?",
                         {std::string(exit_id)}));
  return record_reopened(books, exit_id, kLostDecision);
}

core::Status reopen_exit_after_discard(BooksContext& books, std::string_view exit_id) {
  const bool discarded = TAVORO_TRY(exists(books,
                                           "SELECT 1 FROM exits e JOIN payroll_runs p ON "
                                           "p.id=e.payroll_run_id WHERE e.id=? AND "
                                           "e.status='approved' AND p.entry_id IS NULL AND "
                                           "p.status='discarded'",
                                           exit_id));
  if (!discarded) return {};
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE exits SET payroll_run_id=NULL,updated_at=? WHERE id=?",
                         {now, std::string(exit_id)}));
  return record_reopened(books, exit_id, "Prepared payroll discarded");
}

core::Status undo_lost_exit_claim(BooksContext& books, std::string_view exit_id,
                                  std::string_view claim_id) {
  const std::optional<std::string> claim{std::string(claim_id)};
  TAVORO_TRY(reverse_exit_leave_settlement(books, exit_id, claim));
  // A final pay of nil the claim recorded has no entry for the undo to
  // reverse: it stops standing as its reversal leaves it, and the exit opens
  // again from it as from a reversed run.
  TAVORO_TRY(
      sql_execute(books.connection,
                  "UPDATE payroll_runs SET status='discarded' WHERE entry_id IS NULL AND status IN "
                  "('approved','paid') AND id IN (SELECT json_extract(a.data_json,'$.runId') FROM "
                  "exit_actions a WHERE a.exit_id=? AND a.kind='settled' AND a.claim_id=?)",
                  {std::string(exit_id), std::string(claim_id)}));
  const std::optional<RowMap> exit = TAVORO_TRY(query_first_row(
      books.connection, "SELECT employee_id FROM exits WHERE id=?", {std::string(exit_id)}));
  if (!exit) return {};
  const std::string employee_id = TAVORO_TRY(row_string(*exit, "employee_id"));
  TAVORO_TRY(undo_encashment_claim_rows(books, employee_id, claim_id));
  return write_exit_event_reversal(books, exit_id, kLostApprovalNote, claim);
}

namespace {

// Two devices that settle one exit apart each record a final pay; once the
// losing one is undone, the exit stands settled by the other's run, as it
// does on the device that recorded it, and with the time that device gave it.
core::Status settle_on_standing_run(BooksContext& books, std::string_view exit_id) {
  const std::optional<RowMap> standing = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT p.id AS run_id,a.created_at AS settled_at FROM exits e JOIN exit_actions a ON "
      "a.exit_id=e.id JOIN payroll_runs p ON p.id=json_extract(a.data_json,'$.runId') WHERE "
      "e.id=? AND e.status='approved' AND a.kind='settled' AND p.status IN ('approved','paid') AND "
      "p.reversal_entry_id IS NULL AND NOT EXISTS(SELECT 1 FROM doc_claims c WHERE "
      "c.id=a.claim_id AND c.standing='lost') ORDER BY a.created_at,a.id LIMIT 1",
      {std::string(exit_id)}));
  if (!standing) return {};
  const std::string run_id = TAVORO_TRY(row_string(*standing, "run_id"));
  const std::string settled_at = TAVORO_TRY(row_string(*standing, "settled_at"));
  TAVORO_TRY(
      sql_execute(books.connection,
                  "UPDATE exits SET status='settled',payroll_run_id=?,updated_at=? WHERE id=?",
                  {run_id, settled_at, std::string(exit_id)}));
  return {};
}

}  // namespace

core::Status settle_lost_exit_claim(BooksContext& books, std::string_view exit_id) {
  const bool present = TAVORO_TRY(exists(books, "SELECT 1 FROM exits WHERE id=?", exit_id));
  if (!present) return {};
  TAVORO_TRY(reopen_exit_after_reversal(books, exit_id));
  TAVORO_TRY(reopen_exit_after_discard(books, exit_id));
  TAVORO_TRY(settle_on_standing_run(books, exit_id));
  return restore_exit_after_lost_decision(books, exit_id);
}

}  // namespace tavoro::db
