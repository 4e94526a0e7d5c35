// The course catalogue: each course with the count of its sessions that were
// not cancelled, and its save.
#include <nlohmann/json.hpp>

#include <limits>
#include <vector>

#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/training/training.hpp"
#include "db/hr/training/training_steps.hpp"

namespace tavoro::db {
namespace {

// Lists, loads and saves training courses. Both reads share one SELECT, so a course looks the same
// in the list, by id and as the answer to a save. A save checks its input and settles the id
// inside a write transaction, then writes the row and the audit entry, and finally loads the
// course again, which brings its session count along.
const AuditAction kAuditHrTrainingCourseSaved{"hr.training.course.saved", kAuditOpen};

// Ends in a space so that callers can append their WHERE or ORDER BY directly. The count is a
// subquery, so a course without sessions is still returned, with 0.
constexpr std::string_view kCourseColumns =
    "SELECT c.*,(SELECT count(*) FROM training_sessions s WHERE s.course_id=c.id AND "
    "s.status<>'cancelled') AS sessions FROM training_courses c ";
constexpr std::size_t kProviderBytes = 120;
// The message in save_training_course spells this number out, so the two have to change together.
constexpr std::uint32_t kMostValidityMonths = 240;

// Narrows a stored integer to 32 bits. A value of -1 or 4294967296 is reported as a storage error;
// a bare cast would turn the second into 0.
core::Result<std::uint32_t> course_count(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(core::storage_error());
  }
  return static_cast<std::uint32_t>(value);
}

core::Result<TrainingCourse> read_training_course_row(const RowMap& row) {
  TrainingCourse course;
  course.id = TAVORO_TRY(row_string(row, "id"));
  course.title = TAVORO_TRY(row_string(row, "title"));
  course.provider = TAVORO_TRY(row_string(row, "provider"));
  course.detail = TAVORO_TRY(row_string(row, "detail"));
  const auto validity = row.find("validity_months");
  // A column absent from the row is an error, while a NULL in it is an ordinary value that leaves
  // validity_months unset.
  if (validity == row.end()) return std::unexpected(core::storage_error());
  if (!std::holds_alternative<std::monostate>(validity->second)) {
    course.validity_months = TAVORO_TRY(course_count(row, "validity_months"));
  }
  const std::int64_t archived = TAVORO_TRY(row_int(row, "archived"));
  course.archived = archived != 0;
  course.sessions = TAVORO_TRY(course_count(row, "sessions"));
  return course;
}

// Expects the caller to have checked the input, settled the id and opened the transaction. An
// update overwrites every editable column, archived included, so the input must carry the whole
// course; only the id and created_at survive.
core::Result<TrainingCourse> write_training_course(BooksContext& books, std::string_view id,
                                                   const TrainingCourseInput& input) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // No validity is stored as NULL, which read_training_course_row turns back into an unset value.
  const SqlValue validity = input.validity_months ? SqlValue(std::int64_t{*input.validity_months})
                                                  : SqlValue(std::monostate{});
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO training_courses(id,title,provider,detail,validity_months,archived,"
      "created_at,updated_at) VALUES(?,?,?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET "
      "title=excluded.title,provider=excluded.provider,detail=excluded.detail,"
      "validity_months=excluded.validity_months,archived=excluded.archived,"
      "updated_at=excluded.updated_at",
      {SqlValue(std::string(id)), SqlValue(training_trimmed(input.title)),
       SqlValue(training_trimmed(input.provider)), SqlValue(training_trimmed(input.detail)),
       validity, SqlValue(std::int64_t{input.archived ? 1 : 0}), SqlValue(now), SqlValue(now)}));
  TAVORO_TRY(write_audit_log(books, kAuditHrTrainingCourseSaved,
                             core::Json{{"courseId", std::string(id)}}));
  return load_training_course(books, id);
}

}  // namespace

core::Result<std::vector<TrainingCourse>> list_training_courses(BooksContext& books) {
  // Archived is 0 or 1, so courses in use come before archived ones. The id settles equal titles,
  // which keeps the order steady between reads.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      std::string(kCourseColumns) + "ORDER BY c.archived,c.title COLLATE NOCASE,c.id"));
  std::vector<TrainingCourse> courses;
  courses.reserve(rows.size());
  for (const RowMap& row : rows) {
    TrainingCourse course = TAVORO_TRY(read_training_course_row(row));
    courses.push_back(std::move(course));
  }
  return courses;
}

// Finds archived courses too. Certificate and course saves also call this just to learn whether an
// id exists.
core::Result<TrainingCourse> load_training_course(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, std::string(kCourseColumns) + "WHERE c.id=?", {SqlValue(std::string(id))}));
  if (!row) return std::unexpected(core::not_found("Course not found"));
  return read_training_course_row(*row);
}

core::Result<TrainingCourse> save_training_course(BooksContext& books,
                                                  const TrainingCourseInput& input) {
  return write_transaction_returning<TrainingCourse>(
      books, [&](BooksContext& inner) -> core::Result<TrainingCourse> {
        TAVORO_TRY(check_required_text(input.title, kTrainingTitleBytes, "Name the course"));
        TAVORO_TRY(check_text_limit(input.provider, kProviderBytes));
        TAVORO_TRY(check_text_limit(input.detail, kTrainingNoteBytes));
        // Both ends are allowed: 1 and 240 pass, 0 and 241 are refused. Leaving it out skips the
        // check.
        if (input.validity_months &&
            (*input.validity_months < 1 || *input.validity_months > kMostValidityMonths)) {
          return std::unexpected(
              core::invalid_input("A certificate stays valid for between 1 and 240 months"));
        }
        std::string id;
        if (input.id) {
          // Loaded only to prove that the course exists. Without this the upsert would insert an
          // unknown id as a new course instead of answering that it was not found.
          TAVORO_TRY(load_training_course(inner, *input.id));
          id = *input.id;
        } else {
          id = TAVORO_TRY(new_id(inner));
        }
        return write_training_course(inner, id, input);
      });
}

}  // namespace tavoro::db
