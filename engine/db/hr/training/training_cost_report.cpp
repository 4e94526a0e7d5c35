// What training cost over a period, by course and by person. The period and
// the course are the query's own conditions, so every session of the period
// counts however many the book holds; one statement brings each session with
// the people who attended it, so no session costs a query of its own.
#include <algorithm>
#include <map>
#include <vector>

#include "core/money.hpp"
#include "db/base/store.hpp"
#include "db/hr/training/training.hpp"

namespace tavoro::db {
namespace {

// The columns of the statement, by position.
constexpr int kCostSessionId = 0;
constexpr int kCostCourseId = 1;
constexpr int kCostCourseTitle = 2;
constexpr int kCostAmount = 3;
// This column and the name are NULL on the single row of a session nobody attended.
constexpr int kCostEmployeeId = 4;
constexpr int kCostName = 5;

struct CostAttendee {
  std::string employee_id;
  std::string name;
};

// One session gathered from its consecutive rows: the first row fills the session's own fields,
// and each row with an attendee adds a person.
struct CostSession {
  std::string id;
  std::string course_id;
  std::string course_title;
  core::Amount cost = 0;
  std::vector<CostAttendee> attended;  // by name without regard to case, then id
};

// Running sums by course id and by employee id. Each session must be added once, and only after
// all its attendees are known, because its cost is divided by their number.
struct CostTally {
  std::map<std::string, TrainingCostRow, std::less<>> courses;
  std::map<std::string, TrainingCostPerson, std::less<>> people;
  core::Amount total = 0;

  core::Status add(const CostSession& session) {
    TrainingCostRow& course = courses[session.course_id];
    // Indexing the map creates a blank row, so an empty id marks a course met for the first time.
    // The people below are handled the same way.
    if (course.course_id.empty()) {
      course.course_id = session.course_id;
      course.course_title = session.course_title;
    }
    ++course.sessions;
    // This counts attendances, not distinct people: someone who came to two sessions of the course
    // counts twice.
    course.attended += static_cast<std::uint32_t>(session.attended.size());
    course.cost = TAVORO_TRY(core::add_amounts(course.cost, session.cost));
    total = TAVORO_TRY(core::add_amounts(total, session.cost));
    // A session without attendees still costs its course and the total, but no person, so the
    // people's costs can add up to less than the total. Returning here also avoids dividing by
    // zero.
    if (session.attended.empty()) return {};
    // The first people of the list carry the minor units the division leaves.
    const auto count = static_cast<core::Amount>(session.attended.size());
    // A cost of 100 among three people gives a share of 33 with 1 left, so they carry 34, 33 and
    // 33, which adds up to 100 again.
    const core::Amount share = session.cost / count;
    core::Amount left = session.cost % count;
    for (const CostAttendee& attendee : session.attended) {
      TrainingCostPerson& person = people[attendee.employee_id];
      if (person.employee_id.empty()) {
        person.employee_id = attendee.employee_id;
        person.name = attendee.name;
      }
      ++person.sessions;
      person.cost = TAVORO_TRY(core::add_amounts(person.cost, share + (left > 0 ? 1 : 0)));
      if (left > 0) --left;
    }
    return {};
  }
};

// The texts are copied out of the row because the session outlives it, staying open while further
// rows are read.
core::Result<CostSession> read_cost_session(const ColumnRow& row) {
  CostSession session;
  const std::string_view id = TAVORO_TRY(row.text(kCostSessionId));
  const std::string_view course_id = TAVORO_TRY(row.text(kCostCourseId));
  const std::string_view course_title = TAVORO_TRY(row.text(kCostCourseTitle));
  const std::int64_t cost = TAVORO_TRY(row.integer(kCostAmount));
  session.id = std::string(id);
  session.course_id = std::string(course_id);
  session.course_title = std::string(course_title);
  session.cost = TAVORO_TRY(core::safe_amount(cost));
  return session;
}

// No employee id means the left join found no attendance, which is not an error. A person without
// a name gets an empty one.
core::Result<std::optional<CostAttendee>> read_cost_attendee(const ColumnRow& row) {
  const std::optional<std::string_view> employee = TAVORO_TRY(row.optional_text(kCostEmployeeId));
  if (!employee) return std::nullopt;
  const std::optional<std::string_view> name = TAVORO_TRY(row.optional_text(kCostName));
  return CostAttendee{.employee_id = std::string(*employee),
                      .name = std::string(name.value_or(""))};
}

// Empties the map into a list, dearest first, equal costs by title. The map yields its rows in id
// order and the sort is stable, so rows equal in both keep the order of their ids.
template <class Row, class Title>
std::vector<Row> by_cost(std::map<std::string, Row, std::less<>>&& rows, Title title) {
  std::vector<Row> ordered;
  ordered.reserve(rows.size());
  for (auto& [id, row] : rows) ordered.push_back(std::move(row));
  std::ranges::stable_sort(ordered, [&](const Row& a, const Row& b) {
    if (a.cost != b.cost) return a.cost > b.cost;
    return title(a) < title(b);
  });
  return ordered;
}

}  // namespace

core::Result<TrainingCostReport> training_cost_report(BooksContext& books,
                                                      const TrainingQuery& query) {
  // The dates are optional in the shared query but required here. Of its other fields only the
  // course is used.
  if (!query.start_date || !query.end_date) {
    return std::unexpected(core::invalid_input("Choose the period"));
  }
  // A period of a single day, with both dates the same, is accepted.
  if (*query.end_date < *query.start_date) {
    return std::unexpected(core::invalid_input("The period ends after it starts"));
  }
  const SqlValue course = sql_optional_text(query.course_id);
  CostTally tally;
  std::optional<CostSession> open;
  // The start date alone places a session: one running from 31 January to 2 February counts wholly
  // in January. The attended condition sits in the join, because in the WHERE it would drop
  // sessions nobody attended. Ordering by session id first keeps each session's rows together,
  // which the grouping in the callback relies on.
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT s.id,s.course_id,c.title,s.cost,a.employee_id,"
      "json_extract(e.data_json,'$.name') AS name FROM training_sessions s JOIN "
      "training_courses c ON c.id=s.course_id LEFT JOIN training_attendance a ON "
      "a.session_id=s.id AND a.status='attended' LEFT JOIN employees e ON e.id=a.employee_id "
      "WHERE s.status<>'cancelled' AND s.starts_on>=? AND s.starts_on<=? AND "
      "(? IS NULL OR s.course_id=?) ORDER BY s.id,json_extract(e.data_json,'$.name') COLLATE "
      "NOCASE,a.employee_id",
      {SqlValue(*query.start_date), SqlValue(*query.end_date), course, course},
      [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view id = TAVORO_TRY(row.text(kCostSessionId));
        // A new id means the previous session is complete. For rows s1/e1, s1/e2 and s2 without an
        // attendee, the third row adds s1 with two people and opens s2.
        if (!open || open->id != id) {
          if (open) TAVORO_TRY(tally.add(*open));
          open = TAVORO_TRY(read_cost_session(row));
        }
        std::optional<CostAttendee> attendee = TAVORO_TRY(read_cost_attendee(row));
        if (attendee) open->attended.push_back(std::move(*attendee));
        return RowFlow::Continue;
      }));
  // No further row follows the last session to close it, so it is added here. Nothing is open when
  // the period held no sessions, and the report is then empty with a total of zero.
  if (open) TAVORO_TRY(tally.add(*open));
  TrainingCostReport report;
  report.courses =
      by_cost(std::move(tally.courses),
              [](const TrainingCostRow& row) -> const std::string& { return row.course_title; });
  report.people =
      by_cost(std::move(tally.people),
              [](const TrainingCostPerson& row) -> const std::string& { return row.name; });
  report.total = tally.total;
  return report;
}

}  // namespace tavoro::db
