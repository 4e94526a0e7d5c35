// An exit whose final pay no longer stands: the run reversed (the exit is
// approved again, its leave settlement given back) or discarded before it was
// posted (the exit loses the run). Both are silent when their case does not
// hold. Ids of the reversal rows derive from the rows they reverse, so a
// repeated reopening, here or on another device, writes each row once.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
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

}  // namespace

core::Status reverse_exit_leave_settlement(BooksContext& books, std::string_view exit_id,
                                           const std::optional<std::string>& claim_id) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT l.* FROM leave_ledger l WHERE l.source_id=?1 AND l.kind='exit_settlement' AND "
      "(?2 IS NULL OR l.claim_id=?2) AND NOT EXISTS(SELECT 1 FROM leave_ledger x WHERE "
      "x.reverses_id=l.id) ORDER BY l.created_at,l.id",
      {std::string(exit_id), sql_optional_text(claim_id)}));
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
                                          "p.reversal_entry_id IS NOT NULL",
                                          exit_id));
  if (!reversed) return {};
  TAVORO_TRY(reverse_exit_leave_settlement(books, exit_id, std::nullopt));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE exits SET status='approved',payroll_run_id=NULL,updated_at=? "
                         "WHERE id=?",
                         {now, std::string(exit_id)}));
  return record_reopened(books, exit_id, "Payroll reversed");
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
  const bool present = TAVORO_TRY(exists(books, "SELECT 1 FROM exits WHERE id=?", exit_id));
  if (present) {
    TAVORO_TRY(reopen_exit_after_reversal(books, exit_id));
    TAVORO_TRY(reopen_exit_after_discard(books, exit_id));
  }
  return reverse_exit_leave_settlement(books, exit_id, std::string(claim_id));
}

}  // namespace tavoro::db
