// Workplace inspections walked from checklists: a checklist is due from its
// start, then a week, a month, a quarter or a year after its latest inspection,
// so the schedule follows the day the last one was actually done. A recorded
// inspection is kept as it was: a correction is another inspection.
#include <nlohmann/json.hpp>

#include <set>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/schedule.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/safety/safety.hpp"
#include "db/hr/safety/safety_store.hpp"
#include "db/hr_links/date_room.hpp"

namespace tavoro::db {
namespace {

// Keeps inspection checklists and the inspections recorded against them, and works out when each
// checklist is next due. A checklist's items are stored as a JSON list of distinct texts, and an
// inspection must answer precisely those texts before it is stored with its own copy of them. The
// due day is not stored: each read of a checklist derives it from the latest inspection day, so
// recording an inspection moves the schedule without touching the checklist row. Checklists can be
// edited and archived, while inspections are only inserted.
const AuditAction kAuditHrSafetyChecklistSaved{"hr.safety.checklist_saved", kAuditOpen};
const AuditAction kAuditHrSafetyInspectionRecorded{"hr.safety.inspection_recorded",
                                                   FieldClass::General};

constexpr std::size_t kChecklistNameMaxBytes = 120;
constexpr std::size_t kChecklistAreaMaxBytes = 120;
constexpr std::size_t kChecklistItemMaxBytes = 200;
// The message in checked_checklist_items states this 100 in words of its own, so the two change
// together.
constexpr std::size_t kChecklistMostItems = 100;
constexpr std::size_t kInspectionInspectorMaxBytes = 120;
constexpr std::size_t kInspectionFindingsMaxBytes = 4000;
constexpr std::size_t kInspectionNoteMaxBytes = 1000;
constexpr std::string_view kChecklistNotFound = "Checklist not found";

// The checklist's name is joined in at reading time, so a renamed checklist appears under its new
// name on old inspections too. Callers append their own WHERE or ORDER BY, which is why the text
// ends in a space.
constexpr std::string_view kInspectionSelect =
    "SELECT i.*,t.name AS template_name,(SELECT COUNT(*) FROM safety_actions a WHERE "
    "a.source_kind='inspection' AND a.source_id=i.id AND a.status='open') AS open_actions "
    "FROM safety_inspections i JOIN safety_inspection_templates t ON t.id=i.template_id ";

// Reads back what checked_checklist_items wrote. Anything but an array of strings is a storage
// error, so a damaged list is reported and not shown as a shorter one.
core::Result<std::vector<std::string>> stored_checklist_items(std::string_view text) {
  const core::Json items = core::parse_json(text);
  if (!items.is_array()) return std::unexpected(core::storage_error());
  std::vector<std::string> out;
  for (const core::Json& item : items) {
    if (!item.is_string()) return std::unexpected(core::storage_error());
    out.push_back(item.get<std::string>());
  }
  return out;
}

core::Result<std::vector<InspectionResult>> stored_inspection_results(std::string_view text) {
  const core::Json results = core::parse_json(text);
  if (!results.is_array()) return std::unexpected(core::storage_error());
  std::vector<InspectionResult> out;
  for (const core::Json& result : results) {
    // The order of the tests matters: each key is known to exist before it is looked up, because
    // the const subscript of nlohmann::json requires a key that is present. A result missing even
    // its note makes the whole inspection unreadable.
    const bool readable = result.is_object() && result.contains("item") &&
                          result["item"].is_string() && result.contains("ok") &&
                          result["ok"].is_boolean() && result.contains("note") &&
                          result["note"].is_string();
    if (!readable) return std::unexpected(core::storage_error());
    out.push_back(InspectionResult{.item = result["item"].get<std::string>(),
                                   .ok = result["ok"].get<bool>(),
                                   .note = result["note"].get<std::string>()});
  }
  return out;
}

// Builds a checklist with its derived schedule. Today is passed in so that a caller reading many
// rows judges them all by the same day. Besides the row it runs one query for the latest
// inspection, so a list costs one extra query per checklist.
core::Result<InspectionTemplate> read_checklist_row(BooksContext& books, const RowMap& row,
                                                    std::string_view today) {
  InspectionTemplate checklist;
  checklist.id = TAVORO_TRY(row_string(row, "id"));
  InspectionTemplateInput& input = checklist.input;
  input.id = checklist.id;
  input.name = TAVORO_TRY(row_string(row, "name"));
  input.area = TAVORO_TRY(row_string(row, "area"));
  const std::string_view items_text = TAVORO_TRY(row_str(row, "items_json"));
  input.items = TAVORO_TRY(stored_checklist_items(items_text));
  input.every = TAVORO_TRY(row_string(row, "every"));
  if (!safety_word_known(kInspectionEveryWords, input.every)) {
    return std::unexpected(core::storage_error());
  }
  input.starts_on = TAVORO_TRY(row_date(row, "starts_on"));
  const std::int64_t archived = TAVORO_TRY(row_int(row, "archived"));
  if (archived != 0 && archived != 1) return std::unexpected(core::storage_error());
  input.archived = archived == 1;
  // The latest is taken by the day done, not by the order of recording: entering an older
  // inspection afterwards does not pull the schedule back. MAX over no rows still yields one row,
  // holding NULL, which leaves last_done_on empty for a checklist never inspected.
  const std::optional<RowMap> last = TAVORO_TRY(query_first_row(
      books.connection, "SELECT MAX(done_on) AS last FROM safety_inspections WHERE template_id=?",
      {SqlValue(checklist.id)}));
  if (last) checklist.last_done_on = TAVORO_TRY(row_optional_date(*last, "last"));
  checklist.next_due_on =
      TAVORO_TRY(inspection_next_due(input.every, input.starts_on, checklist.last_done_on));
  // Due on its due day, and until an inspection is recorded.
  checklist.due = !input.archived && checklist.next_due_on <= today;
  return checklist;
}

// Needs a row of kInspectionSelect for the checklist name and the open action count. The number of
// issues is not stored but counted from the failed results, so it cannot drift from them.
core::Result<Inspection> read_inspection_row(const RowMap& row) {
  Inspection inspection;
  inspection.id = TAVORO_TRY(row_string(row, "id"));
  InspectionInput& input = inspection.input;
  const std::string_view results_text = TAVORO_TRY(row_str(row, "results_json"));
  input.results = TAVORO_TRY(stored_inspection_results(results_text));
  for (const InspectionResult& result : input.results) {
    if (!result.ok) ++inspection.issues;
  }
  inspection.open_actions = TAVORO_TRY(row_count32(row, "open_actions"));
  inspection.template_name = TAVORO_TRY(row_string(row, "template_name"));
  input.template_id = TAVORO_TRY(row_string(row, "template_id"));
  input.done_on = TAVORO_TRY(row_date(row, "done_on"));
  input.inspector = TAVORO_TRY(row_string(row, "inspector"));
  input.findings = TAVORO_TRY(row_string(row, "findings"));
  return inspection;
}

// Finds a checklist whether archived or not. It serves as the existence check before a save, as
// the source of the items an inspection must answer, and as the read back after saving.
core::Result<InspectionTemplate> checklist_by_id(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT * FROM safety_inspection_templates WHERE id=?",
                      {SqlValue(std::string(id))}));
  if (!row) return std::unexpected(core::not_found(kChecklistNotFound));
  const std::string today = TAVORO_TRY(books_today(books));
  return read_checklist_row(books, *row, today);
}

// The checks, trimmed, each once: the compact JSON text stored for them.
core::Result<std::string> checked_checklist_items(const std::vector<std::string>& items) {
  // An empty list is refused because an inspection of it would have nothing to answer.
  if (items.empty() || items.size() > kChecklistMostItems) {
    return std::unexpected(core::invalid_input("List 1 to 100 things to check"));
  }
  std::vector<std::string> trimmed;
  std::set<std::string, std::less<>> seen;
  for (const std::string& item : items) {
    TAVORO_TRY(check_required_text(item, kChecklistItemMaxBytes, "Each check needs a few words"));
    std::string text = safety_trimmed(item);
    // Repeats are looked for after trimming, so "Fire exit" and "Fire exit " count as the same
    // check, while a difference in upper or lower case makes two. answers_every_check relies on
    // the items being distinct.
    if (!seen.insert(text).second) {
      return std::unexpected(core::invalid_input("Each check appears once"));
    }
    trimmed.push_back(std::move(text));
  }
  return compact_json_text(core::Json(trimmed));
}

// Covers the fields other than the items, which have their own check. It needs no database, so a
// bad form is refused before a transaction is opened. The area may be empty, and the start may lie
// in the future.
core::Status check_checklist_input(const InspectionTemplateInput& input) {
  TAVORO_TRY(check_required_text(input.name, kChecklistNameMaxBytes, "Name the checklist"));
  TAVORO_TRY(check_text_limit(input.area, kChecklistAreaMaxBytes));
  if (!safety_word_known(kInspectionEveryWords, input.every)) {
    return std::unexpected(core::invalid_input("Choose weekly, monthly, quarterly or yearly"));
  }
  return check_hr_date_room(input.starts_on);
}

// Every check of the checklist answered once by a result of exactly its text.
bool answers_every_check(const std::vector<std::string>& items,
                         const std::vector<InspectionResult>& results) {
  // Equal sizes, distinct items and every item found together leave no room for a repeated or
  // foreign result. For items A and B, results A and A have the right size, but B is not found and
  // the answer is no. The order of the results does not matter.
  if (items.size() != results.size()) return false;
  // The set holds views into the results, which outlive it, so no text is copied. The match is
  // exact: stored items are trimmed, so a result with a trailing space does not match.
  std::set<std::string_view> answered;
  for (const InspectionResult& result : results) answered.insert(result.item);
  for (const std::string& item : items) {
    if (!answered.contains(item)) return false;
  }
  return true;
}

// Judges an inspection against the checklist as it stands now, which the caller has read in the
// same transaction. Someone who opened the form before the items were edited is therefore refused
// and has to answer the new list.
core::Status check_inspection_input(BooksContext& books, const InspectionInput& input,
                                    const InspectionTemplate& checklist) {
  if (checklist.input.archived) {
    return std::unexpected(core::invalid_input("This checklist is archived"));
  }
  TAVORO_TRY(check_hr_date_room(input.done_on));
  const std::string today = TAVORO_TRY(books_today(books));
  // An inspection may be entered later for an earlier day, but not ahead of time: a future day
  // would push the next due day out before anything was inspected.
  if (input.done_on > today) {
    return std::unexpected(core::invalid_input("Record an inspection once it is done"));
  }
  TAVORO_TRY(
      check_required_text(input.inspector, kInspectionInspectorMaxBytes, "Name who inspected"));
  TAVORO_TRY(check_text_limit(input.findings, kInspectionFindingsMaxBytes));
  if (!answers_every_check(checklist.input.items, input.results)) {
    return std::unexpected(core::invalid_input("Answer every check on the list"));
  }
  for (const InspectionResult& result : input.results) {
    TAVORO_TRY(check_text_limit(result.note, kInspectionNoteMaxBytes));
    // A passed check may go without a note. A failed one needs more than blanks, so that the
    // record says what was wrong.
    if (!result.ok && safety_blank(result.note)) {
      return std::unexpected(core::invalid_input("Add a note for each check that failed"));
    }
  }
  return {};
}

// Writes the three keys that stored_inspection_results insists on, so the two change together.
// Storing the item text with each answer keeps an old inspection readable as it was after the
// checklist is edited. Notes are kept as given, untrimmed.
core::Json inspection_results_json(const std::vector<InspectionResult>& results) {
  core::Json out = core::Json::array();
  for (const InspectionResult& result : results) {
    out.push_back(core::Json{{"item", result.item}, {"ok", result.ok}, {"note", result.note}});
  }
  return out;
}

}  // namespace

// The start day matters only until the first inspection; after that, moving it has no effect on
// the schedule. The word is expected to be one of the known four, which the checklist reader makes
// sure of.
core::Result<std::string> inspection_next_due(std::string_view every, std::string_view starts_on,
                                              const std::optional<std::string>& last_done_on) {
  if (!last_done_on) return std::string(starts_on);
  // Counted from the day actually done: a weekly checklist due on the 10th but done on the 12th is
  // next due on the 19th.
  if (every == "week") return core::add_days(*last_done_on, 7);
  // Whatever is not week, month or quarter falls through to twelve months. A new word in
  // kInspectionEveryWords would silently be treated as yearly unless it is added here.
  const std::int64_t months = every == "month" ? 1 : every == "quarter" ? 3 : 12;
  return core::add_schedule_months(*last_done_on, months);
}

// Gathers both halves of the inspections page: all checklists, archived ones last, and the 200
// latest inspections by day done. The limit does not affect the due days, since each checklist
// looks up its own latest inspection.
core::Result<SafetyInspections> safety_inspections_view(BooksContext& books) {
  const std::string today = TAVORO_TRY(books_today(books));
  SafetyInspections view;
  const std::vector<RowMap> templates = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT * FROM safety_inspection_templates ORDER BY archived,name,id"));
  view.templates = TAVORO_TRY(safety_records_of(
      templates, [&](const RowMap& row) { return read_checklist_row(books, row, today); }));
  const std::vector<RowMap> recent = TAVORO_TRY(query_all_rows(
      books.connection, std::string(kInspectionSelect) + "ORDER BY i.done_on DESC,i.id LIMIT 200"));
  view.recent = TAVORO_TRY(safety_records_of(recent, read_inspection_row));
  return view;
}

// Creates a checklist when the input has no id and replaces its fields when it has one. Archiving
// and bringing back go through here too, as the archived flag is one of the fields saved.
// Inspections already recorded are not touched.
core::Result<InspectionTemplate> save_inspection_template(BooksContext& books,
                                                          const InspectionTemplateInput& input) {
  TAVORO_TRY(check_checklist_input(input));
  const std::string items = TAVORO_TRY(checked_checklist_items(input.items));
  return write_transaction_returning<InspectionTemplate>(
      books, [&](BooksContext& inner) -> core::Result<InspectionTemplate> {
        // The upsert below would quietly create a row for an unknown id, so an id that is given
        // must already exist. The lookup is made only for its not-found error.
        if (input.id) TAVORO_TRY(checklist_by_id(inner, *input.id));
        const std::string id = TAVORO_TRY(safety_id_or_new(inner, input.id));
        const std::string now = TAVORO_TRY(clock_now_text(inner));
        // The conflict branch leaves created_at out, so an edited checklist keeps the time it was
        // first created and the fresh time is used only for a new one.
        TAVORO_TRY(sql_execute(
            inner.connection,
            "INSERT INTO safety_inspection_templates(id,name,area,items_json,every,starts_on,"
            "archived,created_at) VALUES(?,?,?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET "
            "name=excluded.name,area=excluded.area,items_json=excluded.items_json,"
            "every=excluded.every,starts_on=excluded.starts_on,archived=excluded.archived",
            {SqlValue(id), SqlValue(safety_trimmed(input.name)),
             SqlValue(safety_trimmed(input.area)), SqlValue(items), SqlValue(input.every),
             SqlValue(input.starts_on), SqlValue(std::int64_t{input.archived ? 1 : 0}),
             SqlValue(now)}));
        TAVORO_TRY(
            write_audit_log(inner, kAuditHrSafetyChecklistSaved, core::Json{{"templateId", id}}));
        // Reading back recomputes the due day, so a changed interval shows its effect in the
        // answer at once.
        return checklist_by_id(inner, id);
      });
}

// Reads the checklist, checks the answers against it and inserts the inspection, all in one
// transaction, so the checklist cannot be edited or archived between the check and the insert.
// There is no update path: each call adds a row with a new id.
core::Result<Inspection> record_inspection(BooksContext& books, const InspectionInput& input) {
  return write_transaction_returning<Inspection>(
      books, [&](BooksContext& inner) -> core::Result<Inspection> {
        const InspectionTemplate checklist = TAVORO_TRY(checklist_by_id(inner, input.template_id));
        TAVORO_TRY(check_inspection_input(inner, input, checklist));
        const std::string id = TAVORO_TRY(new_id(inner));
        const std::string now = TAVORO_TRY(clock_now_text(inner));
        const std::string results =
            TAVORO_TRY(compact_json_text(inspection_results_json(input.results)));
        TAVORO_TRY(sql_execute(
            inner.connection,
            "INSERT INTO safety_inspections(id,template_id,done_on,inspector,results_json,findings,"
            "created_by,created_at) VALUES(?,?,?,?,?,?,?,?)",
            {SqlValue(id), SqlValue(checklist.id), SqlValue(input.done_on),
             SqlValue(safety_trimmed(input.inspector)), SqlValue(results),
             SqlValue(safety_trimmed(input.findings)), SqlValue(current_actor(inner).id),
             SqlValue(now)}));
        TAVORO_TRY(write_audit_log(inner, kAuditHrSafetyInspectionRecorded,
                                   core::Json{{"inspectionId", id}, {"templateId", checklist.id}}));
        // The row is read again through the joined SELECT because the checklist name and the count
        // of open actions are not part of the input.
        const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
            inner.connection, std::string(kInspectionSelect) + "WHERE i.id=?", {SqlValue(id)}));
        if (!row) return std::unexpected(core::storage_error());
        return read_inspection_row(*row);
      });
}

}  // namespace tavoro::db
