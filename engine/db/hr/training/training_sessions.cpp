// Reading sessions: one by id or a filtered list, each with its attendees (the
// removed left out), by name without regard to case.
#include <vector>

#include "core/enum_words.hpp"
#include "core/money.hpp"
#include "db/base/store.hpp"
#include "db/hr/training/training.hpp"
#include "db/hr/training/training_steps.hpp"

namespace tavoro::db {
namespace {

// Reads sessions from the database and turns their status values into words and back. Both the
// list and the single load start from this SELECT, which joins the course for its title, and pass
// each row to one reader, so they return sessions of the same shape. That reader runs a further
// query for the attendees of each session. The write functions also return their results through
// the single load.
constexpr std::string_view kSessionColumns =
    "SELECT s.*,c.title AS course_title FROM training_sessions s JOIN training_courses c ON "
    "c.id=s.course_id ";

// Ties in the name are settled by employee id, which keeps the order stable between reads.
core::Result<std::vector<TrainingAttendee>> session_attendees(BooksContext& books,
                                                              std::string_view session_id) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT a.employee_id,a.status,json_extract(e.data_json,'$.name') AS name FROM "
      "training_attendance a JOIN employees e ON e.id=a.employee_id WHERE a.session_id=? AND "
      "a.status<>'removed' ORDER BY json_extract(e.data_json,'$.name') COLLATE NOCASE,"
      "a.employee_id",
      {SqlValue(std::string(session_id))}));
  std::vector<TrainingAttendee> attendees;
  attendees.reserve(rows.size());
  for (const RowMap& row : rows) {
    TrainingAttendee attendee;
    attendee.employee_id = TAVORO_TRY(row_string(row, "employee_id"));
    const std::optional<std::string> name = TAVORO_TRY(row_text(row, "name"));
    // json_extract gives NULL when the employee's data holds no name; the attendee then stays in
    // the list with an empty one.
    attendee.name = name.value_or("");
    attendee.status = TAVORO_TRY(
        row_word<TrainingAttendanceStatus>(row, "status", kTrainingAttendanceStatusWords));
    attendees.push_back(std::move(attendee));
  }
  return attendees;
}

// Any column that cannot be read ends the whole read with its error, so no half-filled session is
// returned. In a list, one bad row fails the list.
core::Result<TrainingSession> read_training_session_row(BooksContext& books, const RowMap& row) {
  TrainingSession session;
  session.id = TAVORO_TRY(row_string(row, "id"));
  session.course_id = TAVORO_TRY(row_string(row, "course_id"));
  session.course_title = TAVORO_TRY(row_string(row, "course_title"));
  session.starts_on = TAVORO_TRY(row_date(row, "starts_on"));
  session.ends_on = TAVORO_TRY(row_date(row, "ends_on"));
  session.place = TAVORO_TRY(row_string(row, "place"));
  session.trainer = TAVORO_TRY(row_string(row, "trainer"));
  const std::int64_t cost = TAVORO_TRY(row_int(row, "cost"));
  // The stored integer passes through the amount check before it becomes money.
  session.cost = TAVORO_TRY(core::safe_amount(cost));
  session.note = TAVORO_TRY(row_string(row, "note"));
  session.status =
      TAVORO_TRY(row_word<TrainingSessionStatus>(row, "status", kTrainingSessionStatusWords));
  session.attendees = TAVORO_TRY(session_attendees(books, session.id));
  return session;
}

}  // namespace

// Uses the same word table as the row reader. The SQL in the write functions spells planned,
// completed and cancelled out as literals, so a changed word has to change there too.
std::string_view training_session_status_word(TrainingSessionStatus status) {
  return core::enum_word(kTrainingSessionStatusWords, status);
}

std::string_view training_attendance_status_word(TrainingAttendanceStatus status) {
  return core::enum_word(kTrainingAttendanceStatusWords, status);
}

core::Result<std::vector<TrainingSession>> list_training_sessions(BooksContext& books,
                                                                  const TrainingQuery& query) {
  const SqlValue course = sql_optional_text(query.course_id);
  const SqlValue start = sql_optional_text(query.start_date);
  const SqlValue end = sql_optional_text(query.end_date);
  const SqlValue employee = sql_optional_text(query.employee_id);
  // Each filter is bound twice: once for the IS NULL test that switches it off when unset, and
  // once for the comparison. The dates select by overlap, so a session from 2024-02-26 to
  // 2024-02-29 is found with a start date of 2024-02-28. The latest starts come first, so the
  // limit drops the oldest sessions.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      std::string(kSessionColumns) +
          "WHERE (? IS NULL OR s.course_id=?) AND (? IS NULL OR s.ends_on>=?) AND (? IS NULL OR "
          "s.starts_on<=?) AND (? IS NULL OR EXISTS(SELECT 1 FROM training_attendance a WHERE "
          "a.session_id=s.id AND a.employee_id=? AND a.status<>'removed')) ORDER BY "
          "s.starts_on DESC,s.id LIMIT " +
          std::to_string(kMostTrainingSessionsListed),
      {course, course, start, start, end, end, employee, employee}));
  std::vector<TrainingSession> sessions;
  sessions.reserve(rows.size());
  for (const RowMap& row : rows) {
    TrainingSession session = TAVORO_TRY(read_training_session_row(books, row));
    sessions.push_back(std::move(session));
  }
  return sessions;
}

core::Result<TrainingSession> load_training_session(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, std::string(kSessionColumns) + "WHERE s.id=?",
                                 {SqlValue(std::string(id))}));
  // Writers rely on this refusal: an edit, a mark, a completion or a cancellation of an unknown id
  // stops here.
  if (!row) return std::unexpected(core::not_found("Session not found"));
  return read_training_session_row(books, *row);
}

}  // namespace tavoro::db
