// Corrective actions: one thing to do to make the workplace safer, raised from
// an incident, an inspection, a committee meeting or nothing in particular,
// open until it is done or cancelled, overdue once its due day has passed.
#include <nlohmann/json.hpp>

#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/safety/safety.hpp"
#include "db/hr/safety/safety_store.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrSafetyActionSaved{"hr.safety.action_saved", FieldClass::General};
const AuditAction kAuditHrSafetyActionFinished{"hr.safety.action_finished", FieldClass::General};

constexpr std::size_t kActionTitleMaxBytes = 200;
constexpr std::size_t kActionNoteMaxBytes = 2000;
constexpr std::string_view kActionNotFound = "Action not found";
constexpr std::string_view kActionFinished = "This action is finished";
constexpr std::string_view kActionChooseSource = "Choose the incident, inspection or meeting";

// The list and the single read both append their own WHERE clause to this text, so it has to end
// in a space and carry each column the row reader asks for. The LEFT JOIN keeps an action that has
// no owner, with a null owner_name.
constexpr std::string_view kActionSelect =
    "SELECT a.*,json_extract(e.data_json,'$.name') AS owner_name FROM safety_actions a "
    "LEFT JOIN employees e ON e.id=a.owner_employee_id ";

// Turns one kActionSelect row into an action, stopping at the first column that fails to read. The
// caller passes today in, so a whole list is judged against a single day.
core::Result<SafetyAction> read_safety_action_row(const RowMap& row, std::string_view today) {
  SafetyAction action;
  action.id = TAVORO_TRY(row_string(row, "id"));
  SafetyActionInput& input = action.input;
  input.id = action.id;
  input.source_kind = TAVORO_TRY(row_string(row, "source_kind"));
  // The same word list guards saving, so an unknown word here is reported as a storage error and
  // not as bad input.
  if (!safety_word_known(kActionSourceWords, input.source_kind)) {
    return std::unexpected(core::storage_error());
  }
  input.source_id = TAVORO_TRY(row_text(row, "source_id"));
  input.title = TAVORO_TRY(row_string(row, "title"));
  input.owner_employee_id = TAVORO_TRY(row_text(row, "owner_employee_id"));
  input.due_on = TAVORO_TRY(row_date(row, "due_on"));
  input.note = TAVORO_TRY(row_string(row, "note"));
  action.status = TAVORO_TRY(row_word<ActionStatus>(row, "status", kActionStatusWords));
  action.owner_name = TAVORO_TRY(row_text(row, "owner_name"));
  action.done_on = TAVORO_TRY(row_optional_date(row, "done_on"));
  // Overdue is worked out on each read and never stored. The dates compare as text, which relies
  // on year-first, zero-padded dates. An open action due 2024-05-10 is not overdue on that day but
  // is on 2024-05-11; a done or cancelled one never is.
  action.overdue = action.status == ActionStatus::Open && input.due_on < today;
  return action;
}

// The table an action's source names a row of; none for `other`.
std::optional<std::string_view> action_source_table(std::string_view kind) {
  if (kind == "incident") return "safety_incidents";
  if (kind == "inspection") return "safety_inspections";
  if (kind == "meeting") return "safety_meetings";
  return std::nullopt;
}

// Holds a source kind and its id together: a kind with a table needs an id that exists there, and
// a kind without one must come with no id.
core::Status check_action_source(BooksContext& books, const SafetyActionInput& input) {
  const std::optional<std::string_view> table = action_source_table(input.source_kind);
  if (!table || !input.source_id) {
    // One side is missing here, so the pair is valid only if both are. Kind `other` with no id
    // passes, `other` with an id is refused, and so is `incident` with no id.
    if (table.has_value() != input.source_id.has_value()) {
      return std::unexpected(core::invalid_input(kActionChooseSource));
    }
    return {};
  }
  // The table name comes from the fixed literals above, since SQL cannot bind a table name; the id
  // is bound as a value.
  const bool found = TAVORO_TRY(safety_row_exists(
      books, "SELECT 1 FROM " + std::string(*table) + " WHERE id=?", {SqlValue(*input.source_id)}));
  if (!found) return std::unexpected(core::invalid_input(kActionChooseSource));
  return {};
}

// Saving and finishing both call this after loading the stored row, which makes done and cancelled
// final: neither path edits or reopens such an action.
core::Status require_open_action(const SafetyAction& action) {
  if (action.status != ActionStatus::Open) {
    return std::unexpected(core::invalid_input(kActionFinished));
  }
  return {};
}

// The stored note, with the finishing note on a line of its own when both say
// something.
std::string action_finished_note(const std::string& stored, std::string_view added) {
  // The added note is trimmed first, so one of spaces alone leaves the stored note as it was.
  // Stored "Fix rail" with added " Welded " gives "Fix rail", a line break, then "Welded".
  const std::string note = safety_trimmed(added);
  if (note.empty()) return stored;
  if (stored.empty()) return note;
  return stored + "\n" + note;
}

}  // namespace

core::Result<std::vector<SafetyAction>> list_safety_actions(BooksContext& books,
                                                            const SafetyQuery& query) {
  const std::string today = TAVORO_TRY(books_today(books));
  // Each filter is bound once and used twice by number: a null makes its test true, so an absent
  // filter lets every row through. The status<>'open' key is 0 for open actions and 1 for the
  // rest, so open ones come first, earliest due day leading, and the id settles ties. The limit
  // therefore cuts finished actions before open ones.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      std::string(kActionSelect) +
          "WHERE (?1 IS NULL OR a.status=?1) AND (?2 IS NULL OR a.source_kind=?2) "
          "AND (?3 IS NULL OR a.source_id=?3) ORDER BY a.status<>'open',a.due_on,a.id LIMIT 5000",
      {sql_optional_text(query.status), sql_optional_text(query.source_kind),
       sql_optional_text(query.source_id)}));
  return safety_records_of(rows,
                           [&](const RowMap& row) { return read_safety_action_row(row, today); });
}

core::Result<SafetyAction> get_safety_action(BooksContext& books, std::string_view id) {
  const std::string today = TAVORO_TRY(books_today(books));
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, std::string(kActionSelect) + "WHERE a.id=?", {SqlValue(std::string(id))}));
  if (!row) return std::unexpected(core::not_found(kActionNotFound));
  return read_safety_action_row(*row, today);
}

// Creates an action, or edits an open one when the input carries an id. Checks that need no stored
// rows run first, before a transaction is opened.
core::Result<SafetyAction> save_safety_action(BooksContext& books, const SafetyActionInput& input) {
  if (!safety_word_known(kActionSourceWords, input.source_kind)) {
    return std::unexpected(core::invalid_input("Choose where the action comes from"));
  }
  TAVORO_TRY(check_required_text(input.title, kActionTitleMaxBytes, "Say what needs doing"));
  TAVORO_TRY(check_text_limit(input.note, kActionNoteMaxBytes));
  TAVORO_TRY(check_hr_date_room(input.due_on));
  return write_transaction_returning<SafetyAction>(
      books, [&](BooksContext& inner) -> core::Result<SafetyAction> {
        // From here the lookups and the write share one transaction, so the source, the owner and
        // the open status are checked against the same data the write lands on.
        TAVORO_TRY(check_action_source(inner, input));
        if (input.owner_employee_id) TAVORO_TRY(load_employee(inner, *input.owner_employee_id));
        std::string id;
        if (input.id) {
          // An unknown id fails here as not found. Without this load the upsert below would insert
          // a fresh row under whatever id the caller sent.
          const SafetyAction stored = TAVORO_TRY(get_safety_action(inner, *input.id));
          TAVORO_TRY(require_open_action(stored));
          id = stored.id;
        } else {
          id = TAVORO_TRY(new_id(inner));
        }
        // The time and the current actor reach the row only on insert. The conflict branch leaves
        // them alone, along with the status.
        const std::string now = TAVORO_TRY(clock_now_text(inner));
        // An action's source and creator never change once it is saved.
        TAVORO_TRY(sql_execute(
            inner.connection,
            "INSERT INTO safety_actions(id,source_kind,source_id,title,owner_employee_id,due_on,"
            "status,note,created_by,created_at) VALUES(?,?,?,?,?,?,'open',?,?,?) "
            "ON CONFLICT(id) DO UPDATE SET title=excluded.title,"
            "owner_employee_id=excluded.owner_employee_id,due_on=excluded.due_on,"
            "note=excluded.note",
            {SqlValue(id), SqlValue(input.source_kind), sql_optional_text(input.source_id),
             SqlValue(safety_trimmed(input.title)), sql_optional_text(input.owner_employee_id),
             SqlValue(input.due_on), SqlValue(safety_trimmed(input.note)),
             SqlValue(current_actor(inner).id), SqlValue(now)}));
        TAVORO_TRY(write_audit_log(inner, kAuditHrSafetyActionSaved, core::Json{{"actionId", id}}));
        // Reading the row back gives the caller the trimmed text, the owner's name and the overdue
        // flag, none of which the input holds.
        return get_safety_action(inner, id);
      });
}

// Closes an open action as done or cancelled. The action is loaded inside the transaction, because
// both the open check and the joined note depend on what is stored at that moment.
core::Result<SafetyAction> finish_safety_action(BooksContext& books, const SafetyActionDone& done) {
  TAVORO_TRY(check_text_limit(done.note, kActionNoteMaxBytes));
  return write_transaction_returning<SafetyAction>(
      books, [&](BooksContext& inner) -> core::Result<SafetyAction> {
        const SafetyAction action = TAVORO_TRY(get_safety_action(inner, done.id));
        TAVORO_TRY(require_open_action(action));
        // Only a cancellation needs a reason, and a note of blanks does not count as one; an
        // action marked done may have an empty note.
        if (done.cancelled && safety_blank(done.note)) {
          return std::unexpected(core::invalid_input("Say why it is cancelled"));
        }
        const std::string today = TAVORO_TRY(books_today(inner));
        // done_on takes the books' current day for a cancelled action too, so it marks the day of
        // finishing whichever way it ended.
        TAVORO_TRY(sql_execute(
            inner.connection, "UPDATE safety_actions SET status=?,done_on=?,note=? WHERE id=?",
            {SqlValue(std::string(done.cancelled ? "cancelled" : "done")), SqlValue(today),
             SqlValue(action_finished_note(action.input.note, done.note)), SqlValue(action.id)}));
        TAVORO_TRY(
            write_audit_log(inner, kAuditHrSafetyActionFinished,
                            core::Json{{"actionId", action.id}, {"cancelled", done.cancelled}}));
        return get_safety_action(inner, action.id);
      });
}

}  // namespace tavoro::db
