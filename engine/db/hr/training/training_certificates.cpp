// Certificates as they are read: with the attachment of the document that holds
// the file, and with the superseded flag reckoned among the rows of one read;
// and one person's training record.
#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>
#include <vector>

#include "core/enum_words.hpp"
#include "db/base/store.hpp"
#include "db/hr/training/training.hpp"
#include "db/hr/training/training_steps.hpp"

namespace tavoro::db {
namespace {

// Whose certificate it is and of what: the course when it has one, else the
// title without regard to case.
using CertificateKey = std::tuple<std::string, bool, std::string>;

// Builds the key under which certificates compete to be the latest. One for course c7 gives (e1,
// true, c7); one without a course titled "First Aid" gives (e1, false, "first aid"). The flag in
// the middle keeps a title that happens to equal a course id from matching that course.
CertificateKey certificate_key(const TrainingCertificate& certificate) {
  if (certificate.course_id) return {certificate.employee_id, true, *certificate.course_id};
  std::string title = certificate.title;
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for bytes beyond ASCII.
  std::ranges::transform(title, title.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return {certificate.employee_id, false, std::move(title)};
}

// Finds the latest unarchived certificate for each key, then flags the other unarchived ones. With
// A issued 2023-01-10 and B issued 2024-01-10 for the same person and course, B is held and A is
// superseded; an archived C from 2025 neither displaces B nor gets flagged. The map points into
// the vector, so the vector must not grow or be reordered before the flags are worked out.
void mark_superseded(std::vector<TrainingCertificate>& certificates) {
  std::map<CertificateKey, const TrainingCertificate*> latest;
  for (const TrainingCertificate& certificate : certificates) {
    if (certificate.archived) continue;
    const TrainingCertificate*& held = latest[certificate_key(certificate)];
    // The id breaks a tie between certificates issued on the same day, so one row per key wins
    // whatever order the rows came in.
    if (held == nullptr ||
        std::tie(held->issued_on, held->id) < std::tie(certificate.issued_on, certificate.id)) {
      held = &certificate;
    }
  }
  std::vector<bool> superseded;
  superseded.reserve(certificates.size());
  for (const TrainingCertificate& certificate : certificates) {
    // The archived test must come first: a key held only by archived rows is not in the map, and
    // at() would throw for it.
    superseded.push_back(!certificate.archived &&
                         latest.at(certificate_key(certificate)) != &certificate);
  }
  for (std::size_t i = 0; i < certificates.size(); ++i) {
    certificates[i].superseded = superseded[i];
  }
}

// Turns one joined row into a certificate. The superseded flag is not set here, since it depends
// on the other rows; mark_superseded fills it once all of them are read.
core::Result<TrainingCertificate> read_certificate_row(const RowMap& row) {
  TrainingCertificate certificate;
  certificate.id = TAVORO_TRY(row_string(row, "id"));
  certificate.employee_id = TAVORO_TRY(row_string(row, "employee_id"));
  // json_extract yields NULL when the employee's data has no name, and that becomes an empty name
  // instead of an error.
  const std::optional<std::string> name = TAVORO_TRY(row_text(row, "employee_name"));
  certificate.employee_name = name.value_or("");
  certificate.course_id = TAVORO_TRY(row_text(row, "course_id"));
  certificate.session_id = TAVORO_TRY(row_text(row, "session_id"));
  certificate.title = TAVORO_TRY(row_string(row, "title"));
  certificate.issued_on = TAVORO_TRY(row_date(row, "issued_on"));
  certificate.expires_on = TAVORO_TRY(row_optional_date(row, "expires_on"));
  certificate.document_id = TAVORO_TRY(row_text(row, "document_id"));
  // This comes from the joined document, not from the certificate's own table, and is NULL when no
  // document is linked.
  certificate.attachment_id = TAVORO_TRY(row_text(row, "attachment_id"));
  const std::int64_t archived = TAVORO_TRY(row_int(row, "archived"));
  certificate.archived = archived != 0;
  return certificate;
}

// Lists the sessions a person is on, latest start first. Removed attendance and cancelled sessions
// are left out, so neither shows in the person's record.
core::Result<std::vector<EmployeeTrainingSession>> employee_sessions(BooksContext& books,
                                                                     std::string_view employee_id) {
  // Both tables have a status column, so the attendance one is renamed for the row reader to tell
  // them apart.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT s.id,s.starts_on,s.ends_on,s.status,a.status AS attendance,c.title FROM "
      "training_attendance a JOIN training_sessions s ON s.id=a.session_id JOIN "
      "training_courses c ON c.id=s.course_id WHERE a.employee_id=? AND a.status<>'removed' "
      "AND s.status<>'cancelled' ORDER BY s.starts_on DESC,s.id",
      {SqlValue(std::string(employee_id))}));
  std::vector<EmployeeTrainingSession> sessions;
  sessions.reserve(rows.size());
  for (const RowMap& row : rows) {
    EmployeeTrainingSession session;
    session.session_id = TAVORO_TRY(row_string(row, "id"));
    session.course_title = TAVORO_TRY(row_string(row, "title"));
    session.starts_on = TAVORO_TRY(row_date(row, "starts_on"));
    session.ends_on = TAVORO_TRY(row_date(row, "ends_on"));
    session.session_status =
        TAVORO_TRY(row_word<TrainingSessionStatus>(row, "status", kTrainingSessionStatusWords));
    session.attendance = TAVORO_TRY(
        row_word<TrainingAttendanceStatus>(row, "attendance", kTrainingAttendanceStatusWords));
    sessions.push_back(std::move(session));
  }
  return sessions;
}

}  // namespace

// The one query through which certificates are read here. The where text is pasted into the
// statement and may carry an ORDER BY; callers pass fixed text using the aliases c, e and d, and
// bind their values through params. The left join keeps certificates without a document, while the
// plain join drops any whose employee row is absent.
core::Result<std::vector<TrainingCertificate>> select_training_certificates(BooksContext& books,
                                                                            std::string_view where,
                                                                            SqlParams params) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT c.*,json_extract(e.data_json,'$.name') AS employee_name,d.attachment_id FROM "
      "training_certificates c JOIN employees e ON e.id=c.employee_id LEFT JOIN "
      "employee_documents d ON d.id=c.document_id WHERE " +
          std::string(where),
      params));
  std::vector<TrainingCertificate> certificates;
  certificates.reserve(rows.size());
  for (const RowMap& row : rows) {
    TrainingCertificate certificate = TAVORO_TRY(read_certificate_row(row));
    certificates.push_back(std::move(certificate));
  }
  // Only rows the condition let through are compared, so a condition that hides a later
  // certificate also changes the flag of the earlier one.
  mark_superseded(certificates);
  return certificates;
}

core::Result<std::vector<TrainingCertificate>> list_training_certificates(
    BooksContext& books, const TrainingQuery& query) {
  // Each filter is bound twice: a NULL makes the "? IS NULL" half true and so switches the filter
  // off.
  const SqlValue employee = sql_optional_text(query.employee_id);
  const SqlValue course = sql_optional_text(query.course_id);
  std::vector<TrainingCertificate> certificates = TAVORO_TRY(select_training_certificates(
      books,
      "(? IS NULL OR c.employee_id=?) AND (? IS NULL OR c.course_id=?) ORDER BY c.issued_on "
      "DESC,c.id",
      {employee, employee, course, course}));
  // The expiry filter runs after the flags are set and not in the query. Suppose A expires
  // 2024-06-30 and its later replacement B expires 2026-06-30. Asked for 2024-12-31, a condition
  // in SQL would hide B and list A as current; here A is already superseded and drops out.
  if (!query.expiring_by) return certificates;
  std::erase_if(certificates, [&](const TrainingCertificate& certificate) {
    // The limit day itself is included, and there is no lower bound, so certificates that have
    // already expired stay in the list.
    return certificate.archived || certificate.superseded || !certificate.expires_on ||
           *certificate.expires_on > *query.expiring_by;
  });
  // Dereferencing expires_on is valid only because the erase above removed every certificate
  // without one. Soonest expiry comes first.
  std::ranges::sort(certificates, [](const TrainingCertificate& a, const TrainingCertificate& b) {
    return std::tie(*a.expires_on, a.id) < std::tie(*b.expires_on, b.id);
  });
  return certificates;
}

// Reads by id whether archived or not. With a single row there is nothing to compare it with, so
// superseded is false here and tells nothing about the person's other certificates.
core::Result<TrainingCertificate> load_training_certificate(BooksContext& books,
                                                            std::string_view id) {
  std::vector<TrainingCertificate> found =
      TAVORO_TRY(select_training_certificates(books, "c.id=?", {SqlValue(std::string(id))}));
  if (found.empty()) return std::unexpected(core::not_found("Certificate not found"));
  return std::move(found.front());
}

// Archived certificates are left out, while superseded ones stay in, carrying their flag.
core::Result<EmployeeTraining> employee_training(BooksContext& books,
                                                 std::string_view employee_id) {
  EmployeeTraining training;
  training.sessions = TAVORO_TRY(employee_sessions(books, employee_id));
  training.certificates = TAVORO_TRY(select_training_certificates(
      books, "c.employee_id=? AND c.archived=0 ORDER BY c.issued_on DESC,c.id",
      {SqlValue(std::string(employee_id))}));
  return training;
}

// Hands over unarchived certificates, for one person or for everybody when no id is given.
// Superseded ones and those without an expiry are included, so the receiver has to look at both
// fields. SQLite sorts NULL lowest, which puts certificates without an expiry first.
core::Result<std::vector<ReminderCertificate>> training_certificates_to_remind(
    BooksContext& books, const std::optional<std::string>& employee_id) {
  const SqlValue employee = sql_optional_text(employee_id);
  const std::vector<TrainingCertificate> certificates = TAVORO_TRY(select_training_certificates(
      books, "c.archived=0 AND (? IS NULL OR c.employee_id=?) ORDER BY c.expires_on,c.id",
      {employee, employee}));
  std::vector<ReminderCertificate> reminded;
  reminded.reserve(certificates.size());
  for (const TrainingCertificate& certificate : certificates) {
    reminded.push_back(ReminderCertificate{.employee_id = certificate.employee_id,
                                           .employee_name = certificate.employee_name,
                                           .title = certificate.title,
                                           .expires_on = certificate.expires_on,
                                           .superseded = certificate.superseded});
  }
  return reminded;
}

}  // namespace tavoro::db
