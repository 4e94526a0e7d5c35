// A run's rows in the book: its start, kept as it began, and each change of
// what became of it, stamped by the book's clock and tagged with the write's
// sync claim, so that every device holding the book reads the same latest
// event and none reads what a lost claim wrote.
#include <utility>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/capture.hpp"
#include "db/base/sync/claims.hpp"
#include "db/workflows/run_internals.hpp"

namespace tavoro::db {

namespace {

RunEvent event_of(std::string_view status) {
  RunEvent event;
  event.status = status;
  return event;
}

}  // namespace

RunEvent run_running() {
  return event_of("running");
}

RunEvent run_held() {
  RunEvent event = event_of("held");
  event.todo = true;
  return event;
}

// An OK has no status of its own: it is a second "running" event that names the person, and the
// outcome of the steps is appended after it.
RunEvent run_approved(std::string person) {
  RunEvent event = event_of("running");
  event.approved_by = std::move(person);
  return event;
}

RunEvent run_done(std::int64_t value_minor) {
  RunEvent event = event_of("done");
  event.value_minor = value_minor;
  return event;
}

// A failed event carries no money: its value stays 0, whatever the run had counted before the step
// failed.
RunEvent run_failed(std::string step, const core::EngineError& error, bool todo) {
  RunEvent event = event_of("failed");
  event.failed_step = std::move(step);
  event.error_code = error.code;
  event.error_message = error.message;
  event.todo = todo;
  return event;
}

RunEvent run_skipped(std::string_view reason) {
  RunEvent event = event_of("skipped");
  event.error_code = std::string(ext_refusal_code(ExtRefusalCode::BudgetExceeded));
  event.error_message = std::string(reason);
  return event;
}

core::Result<std::string> run_day(BooksContext& books) {
  const WorkflowServices* services = books.find_state<WorkflowServices>();
  if (services != nullptr && services->books_today != nullptr) return services->books_today(books);
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // The first ten characters are the date, so "2025-03-09T14:05:00Z" gives "2025-03-09".
  return now.substr(0, 10);
}

// An extension with no runs gets 1, since COALESCE turns the missing maximum into 0. Gaps are not
// refilled: after 1, 2 and 5 comes 6. Held and skipped runs use up numbers too, because their rows
// are kept.
core::Result<std::int64_t> next_run_number(BooksContext& books, std::string_view ext_id) {
  return query_count(books.connection,
                     "SELECT COALESCE(MAX(number),0)+1 AS n FROM ext_runs WHERE ext_id=?",
                     {std::string(ext_id)});
}

core::Status insert_run_row(BooksContext& books, const RunRow& run) {
  const std::string record_text = TAVORO_TRY(compact_json_text(run.start.record));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO ext_runs(id,root_id,ext_id,workflow_id,number,depth,trigger_key,record_id,"
      "record_json,day,started_at,created_hlc) SELECT ?,?,?,?,?,?,?,?,?,?,?," +
          next_stamp_sql("NULL") + " FROM tavoro_sync_context WHERE singleton=1",
      {run.id, run.root_id, run.start.installed->ext_id, run.start.workflow->id, run.number,
       run.depth, run.start.trigger_key, sql_optional_text(run.start.record_id), record_text,
       run.day, run.started_at}));
  return insert_run_event(books, run.id, run_running());
}

core::Status insert_run_event(BooksContext& books, std::string_view run_id, const RunEvent& event) {
  const std::string id = TAVORO_TRY(new_id(books));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::string day = TAVORO_TRY(run_day(books));
  const std::string run(run_id);
  // The run id is bound three times: as the event's run, to find the approver kept so far, and
  // inside the stamp expression, which builds on the run's newest stamp. The values must stay in
  // placeholder order. If an OK named "p1", a later done event without an approver still stores
  // "p1".
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO ext_run_events(id,run_id,status,failed_step,error_code,error_message,todo,"
      "value_minor,approved_by,day,created_at,hlc,claim_id) SELECT ?,?,?,?,?,?,?,?,"
      "COALESCE(?,(SELECT approved_by FROM ext_run_states WHERE id=?)),?,?," +
          next_stamp_sql(newest_stamp_of_key_sql("ext_run_events", "run_id")) +
          ",? FROM tavoro_sync_context WHERE singleton=1",
      {id, run, event.status, sql_optional_text(event.failed_step),
       sql_optional_text(event.error_code), sql_optional_text(event.error_message),
       std::int64_t{event.todo ? 1 : 0}, event.value_minor, sql_optional_text(event.approved_by),
       run, day, now, run, sql_optional_text(current_claim_id(books))}));
  return {};
}

}  // namespace tavoro::db
